/*
 * Turns a Windows error code into the system's message text. FormatMessageW allocates a UTF-16
 * buffer, which is converted to UTF-8 and then freed. Trailing line ends and blanks are stripped.
 */
#include "platform/win32/SystemMessage.h"

#include <string_view>

#include "base/Encoding.h"

namespace tessan::platform {

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (size != 0 && buffer != nullptr) {
    // size counts UTF-16 units without the terminating null, so the view covers exactly the
    // message.
    text = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), size));
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  // Any byte up to and including the space counts as trailing blank, which removes the CR LF the
  // system ends messages with.
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.pop_back();
  return text;
}

}  // namespace tessan::platform
