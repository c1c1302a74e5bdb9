// Code pages the driver does not convert by itself, and the system's view of
// character sets (used by the message catalogue and for host texts).
#pragma once

#include <string>
#include <string_view>

namespace tessan::platform {

// The system ANSI code page (1251 on the POSIX build, whose hosts are Cyrillic).
int AnsiCodePage();

// Windows character-set number to its ANSI code page; 0 when unknown.
int CodePageFromCharset(int charset);

// Conversions for code pages other than 866, 1251 and 65001. On POSIX only
// ASCII survives; other characters become '?'.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
std::string CodePageToUtf8(std::string_view text, int codePage);

}  // namespace tessan::platform
