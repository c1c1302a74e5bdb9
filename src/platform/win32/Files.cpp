#include "platform/Files.h"

#include <cstring>
#include <cwchar>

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
  DateTimeParts p;
  p.year = st.wYear;
  p.month = st.wMonth;
  p.day = st.wDay;
  p.hour = st.wHour;
  p.minute = st.wMinute;
  p.second = st.wSecond;
  return TryEncodeDateTime(p);
}

}  // namespace tessan::platform
