/*
 * Dispatches text conversion by code page in both directions: UTF-8 is copied unchanged, 1251 and
 * 866 use the driver's own tables, and every other page goes to the system's converter.
 */
#include "platform/Charset.h"

#include "base/Encoding.h"

namespace tessan::platform {

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  // Code page 0 becomes the system ANSI page before dispatch, so it can still land on one of the
  // tables.
  if (codePage == kCodePageSystem) codePage = AnsiCodePage();
  switch (codePage) {
    case kCodePageUtf8:
      return std::string(utf8);
    case kCodePage1251:
      return Utf8ToCp1251(utf8);
    case kCodePage866:
      return Utf8ToCp866(utf8);
    default:
      return Utf8ToForeignCodePage(utf8, codePage);
  }
}

std::string CodePageToUtf8(std::string_view text, int codePage) {
  if (codePage == kCodePageSystem) codePage = AnsiCodePage();
  switch (codePage) {
    case kCodePageUtf8:
      return std::string(text);
    case kCodePage1251:
      return Cp1251ToUtf8(text);
    case kCodePage866:
      return Cp866ToUtf8(text);
    default:
      return ForeignCodePageToUtf8(text, codePage);
  }
}

}  // namespace tessan::platform
