#include "platform/Files.h"

#include <sys/stat.h>
#include <time.h>

#include "platform/posix/LocalTime.h"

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
  return TryEncodeDateTime(PartsOf(local));
}

}  // namespace tessan::platform
