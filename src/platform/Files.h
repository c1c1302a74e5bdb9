// File names inside the driver are UTF-8 on every system. These helpers hand
// them to the system's file interfaces so that names outside the system's
// ANSI code page (a Cyrillic log folder on Windows) work as any other: on
// Windows through the wide-character interfaces, elsewhere as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace tessan::platform {

// A path for std::filesystem from a UTF-8 name, and back.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);

// std::fopen for a UTF-8 name.
std::FILE* OpenFile(const std::string& utf8, const char* mode);

// The local date and time the file was last written, when it can be read.
std::optional<TDateTime> FileModifiedTime(const std::string& utf8);

// The whole file; false when it cannot be read (a missing file included).
bool ReadWholeFile(const std::string& utf8, std::string& content);
// Replaces the file's content so that a crash leaves either the old or the
// new content, never a mix, and the new content is on the disk when this
// returns true (on POSIX the folder's entry as well). The content is written
// to a temporary file of a name no other writer uses, then renamed over the
// file. `error` receives the system's reason of a failure.
bool ReplaceFileDurably(const std::string& utf8, std::string_view content,
                        std::string* error = nullptr);
// Removes the file; a missing file is not an error.
void RemoveFile(const std::string& utf8);
// Removes the file and makes the removal durable (on POSIX the folder is
// synced); true when the file is gone, a missing file included.
bool RemoveFileDurably(const std::string& utf8, std::string* error = nullptr);

// An exclusive lock that another process (or another holder in this one)
// cannot take while this object lives; on the file at the path, made when
// missing and left in place.
class FileLock {
 public:
  enum class Status { kLocked, kHeldElsewhere, kFailed };

  // Takes the lock without waiting. kHeldElsewhere and kFailed leave the
  // object without a lock and `error` with the reason.
  static Status TryLock(const std::string& utf8, std::unique_ptr<FileLock>& lock,
                        std::string& error);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// A name part no other process uses at the same time: the process id and a
// counter of this process.
std::string UniqueSuffix();

// A file opened for appending and shared with other programs while it is
// open: they may read it, and move or delete it (the driver's log, which an
// administrator's clean-up or a backup agent handles while the till works).
// Writes always land at the end of the file, wherever it has gone.
class AppendFile {
 public:
  enum class Opened {
    kFailed,
    kExisting,  // the file was there
    kCreated,   // the file was made by this call
  };

  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file, creating it when it is missing (its folder is not made
  // here). On failure ErrorText says why.
  Opened Open(const std::string& utf8);
  bool IsOpen() const;
  // Appends; returns the bytes written, fewer on failure (ErrorText says why).
  size_t Write(std::string_view bytes);
  // The size of the open file in bytes, -1 when it cannot be read.
  int64_t Size() const;
  void Close();
  const std::string& ErrorText() const { return error_; }

 private:
  // The system's handle (a descriptor, or a Windows handle), -1 when closed.
  std::intptr_t handle_ = -1;
  std::string error_;
};

}  // namespace tessan::platform
