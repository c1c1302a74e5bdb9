#include "Tessan.drv/command/Layout.h"

#include "base/DateTime.h"
#include "base/Text.h"

namespace tessan {

namespace field {

bool Date::Write(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.day));
  out.push_back(static_cast<uint8_t>(p.month));
  out.push_back(static_cast<uint8_t>(p.year % 100));
  return true;
}

bool Time::Write(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.hour));
  out.push_back(static_cast<uint8_t>(p.minute));
  out.push_back(static_cast<uint8_t>(p.second));
  return true;
}

}  // namespace field

namespace layout_detail {

std::string OutOfRangeText(uint16_t code, bool answer, size_t rowField, int64_t value,
                           int64_t maximum) {
  // The field as the log names it: the long part of its description.
  std::string_view name = "?";
  if (const CommandInfo* row = FindCommandInfo(code); row != nullptr && row->Described()) {
    const std::string_view format = answer ? row->answer : row->request;
    size_t pos = 0;
    for (size_t i = 0; i <= rowField && pos < format.size(); ++i) {
      const format_check::RowField field = format_check::NextRowField(format, pos);
      if (!field.valid) break;
      if (i == rowField) name = field.description.substr(0, field.description.find('|'));
    }
  }
  return Format("Invalid %.*s value %lld, must be in limits [0...%lld]",
                static_cast<int>(name.size()), name.data(), static_cast<long long>(value),
                static_cast<long long>(maximum));
}

void CommandRowAsksForParameters() {}

}  // namespace layout_detail

}  // namespace tessan
