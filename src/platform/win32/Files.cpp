/*
 * File services for Windows that take UTF-8 paths and turn them into wide paths through FsPath, so
 * names outside the ANSI code page work. ReplaceFileDurably writes the content to a uniquely named
 * temporary file beside the target, flushes it, and moves it over the target. FileLock holds a
 * handle opened without sharing as a lock. AppendFile keeps an append-only handle open for
 * repeated writes. Failures become text through SystemMessage and the GetLastError code.
 */
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include "platform/win32/LocalTime.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

std::FILE* OpenFile(const std::string& utf8, const char* mode) {
  // The mode is widened byte by byte, which keeps ASCII mode strings such as "rb" intact.
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return ::_wfopen(FsPath(utf8).c_str(), wideMode.c_str());
}

std::optional<TDateTime> FileModifiedTime(const std::string& utf8) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(FsPath(utf8).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  FILETIME local{};
  SYSTEMTIME st{};
  // Converted to local time before encoding, so the result compares directly with Clock::Now.
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !FileTimeToSystemTime(&local, &st)) {
    return std::nullopt;
  }
  st.wMilliseconds = 0;  // whole seconds, as the POSIX build reads them
  return TryEncodeDateTime(PartsOf(st));
}

namespace {

// Reads GetLastError itself, so it must run before any other call replaces the code. Always
// returns false, so it chains after || in a success test.
bool Failed(std::string* error, const char* what, const std::string& path) {
  if (error != nullptr) {
    const DWORD code = GetLastError();
    *error = std::string(what) + " " + path + ": " + SystemMessage(code) + " (" +
             std::to_string(code) + ")";
  }
  return false;
}

}  // namespace

std::string UniqueSuffix() {
  static std::atomic<uint32_t> counter{0};
  // Process id plus a per-process counter. For example, the third call in process 4242 gives
  // "4242.3".
  return std::to_string(GetCurrentProcessId()) + "." + std::to_string(++counter);
}

bool ReplaceFileDurably(const std::string& utf8, std::string_view content, std::string* error) {
  const std::wstring target = FsPath(utf8).wstring();
  const std::string temporaryName = utf8 + "." + UniqueSuffix() + ".tmp";
  const std::wstring temporary = FsPath(temporaryName).wstring();
  // CREATE_NEW refuses an existing file, so a leftover temporary with the same name fails the call
  // rather than being reused.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(error, "CreateFile", temporaryName);
  DWORD written = 0;
  // The write succeeds only if every byte was written and flushed to disk before the rename.
  bool ok = (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written,
                       nullptr) != 0 &&
             written == content.size() && FlushFileBuffers(file) != 0) ||
            Failed(error, "WriteFile", temporaryName);
  // The handle is closed whichever way the write went, and a close failure also fails the replace.
  ok = (CloseHandle(file) != 0 || Failed(error, "CloseHandle", temporaryName)) && ok;
  // The move is tried only after a clean write and close. MOVEFILE_WRITE_THROUGH returns only once
  // the move has been flushed.
  ok = ok && (MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
              Failed(error, "MoveFileEx", utf8));
  // On any failure the temporary file is removed, and the target keeps its old content.
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool RemoveFileDurably(const std::string& utf8, std::string* error) {
  if (DeleteFileW(FsPath(utf8).c_str()) != 0) return true;
  const DWORD code = GetLastError();
  // A file or folder that is already missing counts as removed.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
  // Failed reads GetLastError itself, so the saved code is put back first.
  SetLastError(code);
  return Failed(error, "DeleteFile", utf8);
}

FileLock::Status FileLock::TryLock(const std::string& utf8, std::unique_ptr<FileLock>& lock,
                                   std::string& error) {
  // Cleared first, so the caller's pointer is empty on every failure path.
  lock.reset();
  // Opened without sharing: a second opener, in this process or another, is
  // refused until the handle is closed.
  HANDLE file = CreateFileW(FsPath(utf8).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The code is tested before Failed, which reads it as well. A sharing violation means another
    // handle, in any process, holds the lock.
    const bool busy = GetLastError() == ERROR_SHARING_VIOLATION;
    Failed(&error, "CreateFile", utf8);
    return busy ? Status::kHeldElsewhere : Status::kFailed;
  }
  // OPEN_ALWAYS creates the lock file if needed. The lock lasts as long as this FileLock, whose
  // destructor closes the handle.
  lock.reset(new FileLock(reinterpret_cast<intptr_t>(file)));
  return Status::kLocked;
}

FileLock::~FileLock() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

namespace {

HANDLE NativeHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

AppendFile::~AppendFile() {
  Close();
}

AppendFile::Opened AppendFile::Open(const std::string& utf8) {
  Close();
  // Shared for reading, writing and deleting: other programs may read the
  // file, and move or delete it, even while a batch is being written.
  HANDLE file = CreateFileW(FsPath(utf8).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Read immediately after CreateFileW. With OPEN_ALWAYS, a successful open reports
  // ERROR_ALREADY_EXISTS when the file was already there.
  const DWORD code = GetLastError();
  if (file == INVALID_HANDLE_VALUE) {
    error_ = SystemMessage(code);
    if (error_.empty()) error_ = "system error " + std::to_string(code);
    return Opened::kFailed;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return code == ERROR_ALREADY_EXISTS ? Opened::kExisting : Opened::kCreated;
}

bool AppendFile::IsOpen() const {
  // Close sets handle_ to -1, which matches INVALID_HANDLE_VALUE.
  return NativeHandle(handle_) != INVALID_HANDLE_VALUE;
}

size_t AppendFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (IsOpen() && done < bytes.size()) {
    // Writes are cut into chunks of at most 2^30 bytes, so each length fits in a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    // A write that moves nothing is treated as an error, so the loop cannot spin forever.
    if (!WriteFile(NativeHandle(handle_), bytes.data() + done, chunk, &written, nullptr) ||
        written == 0) {
      const DWORD code = GetLastError();
      error_ = SystemMessage(code);
      if (error_.empty()) error_ = "system error " + std::to_string(code);
      break;
    }
    done += written;
  }
  // Returns the bytes written before any error. A result smaller than bytes.size() means error_
  // was set.
  return done;
}

int64_t AppendFile::Size() const {
  LARGE_INTEGER size{};
  // Returns -1 when the file is not open or the size query fails.
  if (!IsOpen() || !GetFileSizeEx(NativeHandle(handle_), &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

void AppendFile::Close() {
  if (IsOpen()) CloseHandle(NativeHandle(handle_));
  handle_ = -1;
}

}  // namespace tessan::platform
