// Text encodings used across the driver.
//
// Texts inside the driver are UTF-8. The printer prints code page 1251, fiscal
// attribute texts travel in code page 866, and texts for the host may be in
// the message catalogue's code page. The two Cyrillic single-byte code pages
// are table-driven so the conversions are identical on every platform; the
// system's code pages are the platform's (platform/Charset.h).
#pragma once

#include <string>
#include <string_view>

namespace tessan {

inline constexpr int kCodePage866 = 866;
inline constexpr int kCodePage1251 = 1251;
inline constexpr int kCodePageUtf8 = 65001;

// Decodes UTF-8 to UTF-16. Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Single-byte code pages 1251 and 866. Characters the code page lacks are
// written as '?'.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);
std::string Utf8ToCp866(std::string_view utf8);
std::string Cp866ToUtf8(std::string_view cp866);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// Offset of the first byte that starts no well-formed UTF-8 sequence, or
// npos when there is none.
size_t FirstInvalidUtf8(std::string_view text);

}  // namespace tessan
