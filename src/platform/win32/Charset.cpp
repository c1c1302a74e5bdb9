/*
 * Converts text between UTF-8 and a given Windows code page, always going through UTF-16 with
 * MultiByteToWideChar and WideCharToMultiByte. Each conversion call is made twice: once with no
 * buffer to learn the length, then again to fill a buffer of that length. It also reports the
 * process's ANSI code page and maps a charset number to its code page.
 */
#include "platform/Charset.h"

#include <vector>

#include "platform/win32/windows_include.h"

namespace tessan::platform {

int AnsiCodePage() {
  return static_cast<int>(GetACP());
}

int CodePageFromCharset(int charset) {
  CHARSETINFO info{};
  // The charset number travels in the pointer argument (TCI_SRCCHARSET):
  // the function's own convention, not a pointer made up.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(charset)), &info,
                           TCI_SRCCHARSET)) {
    return static_cast<int>(info.ciACP);
  }
  // An unknown charset yields 0.
  return 0;
}

std::string Utf8ToForeignCodePage(std::string_view utf8, int codePage) {
  // Empty input returns at once; a zero length would make the sizing call fail.
  if (utf8.empty()) return {};
  const int wide =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::vector<wchar_t> w(static_cast<size_t>(wide));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
  const int n = WideCharToMultiByte(static_cast<UINT>(codePage), 0, w.data(), wide, nullptr, 0,
                                    nullptr, nullptr);
  // A failed sizing call (n of 0 or less) gives an empty result instead of a negative-length
  // string.
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(static_cast<UINT>(codePage), 0, w.data(), wide, out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

std::string ForeignCodePageToUtf8(std::string_view text, int codePage) {
  if (text.empty()) return {};
  const int wide = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  // Text that cannot be decoded in the given code page gives an empty result.
  if (wide <= 0) return {};
  std::vector<wchar_t> w(static_cast<size_t>(wide));
  MultiByteToWideChar(static_cast<UINT>(codePage), 0, text.data(), static_cast<int>(text.size()),
                      w.data(), wide);
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace tessan::platform
