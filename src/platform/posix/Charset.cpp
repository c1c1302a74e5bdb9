/*
 * Code page helpers whose conversions keep ASCII and turn every other character into '?', whatever
 * code page is asked for.
 */
#include "platform/Charset.h"

#include "base/Encoding.h"

namespace tessan::platform {

int AnsiCodePage() {
  return 1251;
}

int CodePageFromCharset(int charset) {
  // The Windows character sets and their ANSI code pages.
  struct Entry {
    int charset;
    int codePage;
  };
  static constexpr Entry kTable[] = {
      {0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
  };
  // A linear search; a charset that is not in the table, such as 1, gives 0.
  for (const auto& e : kTable) {
    if (e.charset == charset) return e.codePage;
  }
  return 0;
}

std::string Utf8ToForeignCodePage(std::string_view utf8, int /*codePage*/) {
  std::string out;
  for (char16_t c : Utf8ToUtf16(utf8))
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string ForeignCodePageToUtf8(std::string_view text, int /*codePage*/) {
  std::string out;
  for (char c : text)
    out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}

}  // namespace tessan::platform
