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

}  // namespace tessan::platform
