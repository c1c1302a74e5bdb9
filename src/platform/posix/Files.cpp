#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

bool ReplaceFileDurably(const std::string& utf8, std::string_view content) {
  const std::string temporary = utf8 + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      ok = false;
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), utf8.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tessan::platform
