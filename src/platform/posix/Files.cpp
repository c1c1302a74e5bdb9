/*
 * POSIX file helpers: opening and dating files, replacing or removing a file so that the change
 * survives a crash, an exclusive lock file, and a log file opened for appending. A durable change
 * writes a uniquely named temporary file, syncs it, renames it over the target and then syncs the
 * folder, because the rename is on disk only then. Failed builds the error text from errno and
 * returns false, so each step can be chained with || and &&.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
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

namespace {

bool Failed(std::string* error, const char* what, const std::string& path) {
  // It reads errno, so it must follow the failing call before anything else sets errno.
  if (error != nullptr) *error = std::string(what) + " " + path + ": " + std::strerror(errno);
  return false;
}

// A rename or a removal is on the disk only once the folder that holds the
// name is synced.
bool SyncFolderOf(const std::string& utf8, std::string* error) {
  const size_t slash = utf8.rfind('/');
  // "log.txt" gives ".", "/log.txt" gives "/" and "a/b/log.txt" gives "a/b".
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? "/"
                                                        : utf8.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed(error, "open", folder);
  const bool ok = ::fsync(fd) == 0 || Failed(error, "fsync", folder);
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, std::string_view content) {
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string UniqueSuffix() {
  static std::atomic<uint32_t> counter{0};
  // The process id plus a counter, such as "1234.7"; with O_EXCL below, a name already in use
  // makes open fail rather than share a file.
  return std::to_string(::getpid()) + "." + std::to_string(++counter);
}

bool ReplaceFileDurably(const std::string& utf8, std::string_view content, std::string* error) {
  const std::string temporary = utf8 + "." + UniqueSuffix() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failed(error, "open", temporary);
  bool ok = WriteAll(fd, content) || Failed(error, "write", temporary);
  // The data is synced before the rename, so the name never points at contents that are not on
  // disk.
  ok = ok && (::fsync(fd) == 0 || Failed(error, "fsync", temporary));
  // close runs even when an earlier step failed, so the descriptor is always released.
  ok = (::close(fd) == 0 || Failed(error, "close", temporary)) && ok;
  ok = ok && (std::rename(temporary.c_str(), utf8.c_str()) == 0 || Failed(error, "rename", utf8));
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  return SyncFolderOf(utf8, error);
}

bool RemoveFileDurably(const std::string& utf8, std::string* error) {
  // A file that is already gone counts as removed; the folder is still synced.
  if (::unlink(utf8.c_str()) != 0 && errno != ENOENT) return Failed(error, "unlink", utf8);
  return SyncFolderOf(utf8, error);
}

FileLock::Status FileLock::TryLock(const std::string& utf8, std::unique_ptr<FileLock>& lock,
                                   std::string& error) {
  // The lock is cleared first, so every failure leaves it empty.
  lock.reset();
  const int fd = ::open(utf8.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Failed(&error, "open", utf8);
    return Status::kFailed;
  }
  // flock belongs to the open file, so a second holder in this process is
  // refused as one in another process is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another holder has the lock; any other flock error is a plain failure.
    const bool busy = errno == EWOULDBLOCK;
    Failed(&error, "flock", utf8);
    ::close(fd);
    return busy ? Status::kHeldElsewhere : Status::kFailed;
  }
  lock.reset(new FileLock(fd));
  return Status::kLocked;
}

FileLock::~FileLock() {
  ::close(static_cast<int>(handle_));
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
    // Only a missing file leads to the exclusive create; other errors end the loop.
    if (errno != ENOENT) break;
    fd = ::open(utf8.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      handle_ = fd;
      return Opened::kCreated;
    }
    if (errno != EEXIST) break;
  }
  // The text comes from the errno of the last failed open.
  error_ = std::strerror(errno);
  return Opened::kFailed;
}

bool AppendFile::IsOpen() const {
  return handle_ >= 0;
}

size_t AppendFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (handle_ >= 0 && done < bytes.size()) {
    // With O_APPEND, each write lands at the current end of the file.
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A short count is returned, with error_ set.
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
  }
  return done;
}

int64_t AppendFile::Size() const {
  struct stat info {};
  // Returns -1 when no file is open or fstat fails.
  if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

void AppendFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tessan::platform
