#include "platform/Files.h"

#include <cstring>
#include <cwchar>

#include "platform/win32/LocalTime.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

std::FILE* OpenFile(const std::string& utf8, const char* mode) {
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
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !FileTimeToSystemTime(&local, &st)) {
    return std::nullopt;
  }
  st.wMilliseconds = 0;  // whole seconds, as the POSIX build reads them
  return TryEncodeDateTime(PartsOf(st));
}

bool ReplaceFileDurably(const std::string& utf8, std::string_view content) {
  const std::wstring target = FsPath(utf8).wstring();
  const std::wstring temporary = target + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
      written == content.size() && FlushFileBuffers(file) != 0;
  ok = CloseHandle(file) != 0 && ok;
  if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tessan::platform
