#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

AppendFile::~AppendFile() {
  Close();
}

AppendFile::Opened AppendFile::Open(const std::string& utf8) {
  Close();
  // Opening the file that is there first tells a file made now (which gets
  // a header) from one that was there; a file that appears between the two
  // attempts is opened as it is.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(utf8.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      handle_ = fd;
      return Opened::kExisting;
    }
    if (errno != ENOENT) break;
    fd = ::open(utf8.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      handle_ = fd;
      return Opened::kCreated;
    }
    if (errno != EEXIST) break;
  }
  error_ = std::strerror(errno);
  return Opened::kFailed;
}

bool AppendFile::IsOpen() const {
  return handle_ >= 0;
}

size_t AppendFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (handle_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
  }
  return done;
}

int64_t AppendFile::Size() const {
  struct stat info {};
  if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

void AppendFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tessan::platform
