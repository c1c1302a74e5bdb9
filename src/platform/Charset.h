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

inline constexpr int kCodePageSystem = 0;  // the system ANSI code page

// Conversion to and from any code page the driver may meet: 866, 1251 and
// 65001 (UTF-8) by the driver's own tables, 0 as the system ANSI code page,
// any other by the system. On POSIX only ASCII survives such another code
// page; other characters become '?'.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
std::string CodePageToUtf8(std::string_view text, int codePage);

// The system's side of the above, for code pages the tables do not cover.
std::string Utf8ToForeignCodePage(std::string_view utf8, int codePage);
std::string ForeignCodePageToUtf8(std::string_view text, int codePage);

}  // namespace tessan::platform
