/*
 * Formats the age of the oldest unsent document and fills the backlog texts. With a catalogue, the
 * source format is translated before it is filled; without one, the source text is filled as it
 * stands.
 */
#include "fpCommon/fiscal/OfdBacklog.h"

#include "base/Text.h"
#include "fpCommon/i18n/MessageCatalogue.h"

namespace tessan {
namespace {

std::string Fill(const char* format, int count, int64_t ageSeconds, const TDict* dict) {
  const std::string age = FormatBacklogAge(ageSeconds);
  // The age is already text, so the format gets count as %d and age as %s, whether or not it is
  // translated.
  if (dict) return dict->FormatTranslated(format, count, age.c_str());
  return Format(format, count, age.c_str());
}

}  // namespace

std::string FormatBacklogAge(int64_t seconds) {
  const int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  const int hours = static_cast<int>(rest / 3600);
  const int minutes = static_cast<int>(rest % 3600 / 60);
  const int secs = static_cast<int>(rest % 60);
  // 3725 s gives "01:02:05"; 90061 s gives "1 сут. 01:01:01".
  if (days <= 0) return Format("%.2d:%.2d:%.2d", hours, minutes, secs);
  return Format("%lld сут. %.2d:%.2d:%.2d", static_cast<long long>(days), hours, minutes, secs);
}

std::string BacklogCaption(const TDict* dict) {
  return dict ? dict->Translate(kBacklogCaption) : std::string(kBacklogCaption);
}

std::string BacklogWarning(int count, int64_t ageSeconds, const TDict* dict) {
  return Fill(kBacklogWarningFormat, count, ageSeconds, dict);
}

std::string BacklogError(int count, int64_t ageSeconds, const TDict* dict) {
  return Fill(kBacklogErrorFormat, count, ageSeconds, dict);
}

}  // namespace tessan
