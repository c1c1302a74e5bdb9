#include "platform/Files.h"

#include <sys/stat.h>
#include <time.h>

namespace tessan::platform {

std::FILE* OpenFile(const std::string& utf8, const char* mode) {
  return std::fopen(utf8.c_str(), mode);
}

std::optional<TDateTime> FileModifiedTime(const std::string& utf8) {
  struct stat info {};
  if (::stat(utf8.c_str(), &info) != 0) return std::nullopt;
  tm local{};
  const time_t seconds = info.st_mtime;
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return TryEncodeDateTime(p);
}

}  // namespace tessan::platform
