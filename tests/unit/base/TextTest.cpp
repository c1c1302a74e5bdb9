/*
 * Tests the text helpers: the Cyrillic code pages, UTF-8 and UTF-16 conversion, integer parsing
 * with its prefixes and range, hex dumps and trimming. They also cover the day-count form of
 * date-times, with its formatting and splitting, and the XML date form with its error text.
 */
#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Text.h"

namespace tessan {
namespace {

TEST(Encoding, CyrillicCodePagesRoundTrip) {
  const std::string utf8 = "Ёлка А я №";
  // One letter shows where each code page places it. The round trips below then cover letters, Ё
  // and the № sign in both directions.
  EXPECT_EQ(Utf8ToCp1251("А"), "\xC0");
  EXPECT_EQ(Utf8ToCp866("А"), "\x80");
  EXPECT_EQ(Utf8ToCp866("Ё"), "\xF0");
  EXPECT_EQ(Cp1251ToUtf8(Utf8ToCp1251(utf8)), utf8);
  EXPECT_EQ(Cp866ToUtf8(Utf8ToCp866(utf8)), utf8);
  // Characters the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(Utf8ToCp1251("a€b中"),
            "a\x88"
            "b?");
  // A lead byte with no continuation at the end of the input becomes a single '?'.
  EXPECT_EQ(Utf8ToCp866("x\xC3"), "x?");
}

TEST(Encoding, Utf16KeepsSupplementaryCharacters) {
  // The four-byte sequence is one supplementary character, so it becomes a surrogate pair: 1 + 2 +
  // 1 gives the size of 4.
  const std::string utf8 = "я\xF0\x9F\x98\x80z";
  const std::u16string wide = Utf8ToUtf16(utf8);
  EXPECT_EQ(wide.size(), 4u);
  EXPECT_EQ(Utf16ToUtf8(wide), utf8);
  EXPECT_TRUE(IsValidUtf8(utf8));
  // C0 80 is an overlong form of NUL and is rejected.
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));  // overlong
}

TEST(Text, ParseInt64) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Accepted forms are a sign, a "$" or "0x" hex prefix, and the full int64 range. One past
  // INT64_MAX fails, and so do empty text, a leading blank, a fraction and a word.
  const Case cases[] = {
      {"0", true, 0},
      {"-15", true, -15},
      {"+7", true, 7},
      {"$FF", true, 255},
      {"0x10", true, 16},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"1.5", false, 0},
      {"true", false, 0},
  };
  for (const auto& c : cases) {
    const auto v = ParseInt64(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // Dereferences only when a value came back, so an unexpected failure is reported by the check
    // above and not by a crash.
    if (c.ok && v) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(Text, HexAndCase) {
  // By default, bytes are upper-case hex separated by blanks. Passing false drops the blanks, and
  // the lower-case input byte 0x0f still prints as "0F".
  EXPECT_EQ(HexDump(std::string("\x02\x03\x11", 3)), "02 03 11");
  EXPECT_EQ(HexDump(std::string("\xAB\x0f", 2), false), "AB0F");
  EXPECT_EQ(HexDump(std::string()), "");
  EXPECT_EQ(HexU(0x0C, 8), "0000000C");
  EXPECT_TRUE(AsciiIEquals("COMbaud", "combaud"));
  EXPECT_EQ(TrimControl("\r\n\t value \t"), "value");
  EXPECT_EQ(Split("1;5", ';'), (std::vector<std::string>{"1", "5"}));
}

TEST(DateTime, FormatsAndParts) {
  const TDateTime v = EncodeDateTime({2026, 12, 5, 13, 40, 1, 250});
  EXPECT_EQ(FormatDateTime("yyyy.mm.dd hh:nn:ss.zzz", v), "2026.12.05 13:40:01.250");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd_hhnnss", v), "2026-12-05_134001");
  EXPECT_EQ(FormatDateTime("dd.mm.yy", v), "05.12.26");
  // Day 0 is 1899-12-30. A value counts days from then and keeps the time of day as a fraction.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  // 2025 is not a leap year, so 29 February cannot be encoded.
  EXPECT_FALSE(TryEncodeDateTime({2025, 2, 29}).has_value());
  EXPECT_EQ(ToUnixSeconds(EncodeDateTime({1970, 1, 1})), 0);
  // One day plus one second is 86400 + 1 = 86401.
  EXPECT_EQ(ToUnixSeconds(EncodeDateTime({1970, 1, 2, 0, 0, 1})), 86401);
  int64_t days = 0;
  int64_t ms = 0;
  SplitDateTime(v, days, ms);
  // 2026-12-05 is 46361 days after day 0. The time part is 49201 s × 1000 + 250 = 49201250 ms.
  EXPECT_EQ(days, 46361);
  EXPECT_EQ(ms, (13 * 3600 + 40 * 60 + 1) * 1000 + 250);
}

TEST(DateTime, XmlForm) {
  std::string error;
  // The fraction ".5" is read as 500 ms and written back with three digits.
  const auto v = ParseXmlDateTime("2026-12-05T13:40:01.5", error);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(FormatXmlDateTime(*v), "2026-12-05T13:40:01.500");
  // A date alone and a trailing Z are both accepted.
  EXPECT_TRUE(ParseXmlDateTime("2026-12-05", error).has_value());
  EXPECT_TRUE(ParseXmlDateTime("2026-12-05T13:40:01Z", error).has_value());
  EXPECT_FALSE(ParseXmlDateTime("", error).has_value());
  // Empty input fails with the error text "empty".
  EXPECT_EQ(error, "empty");
  // Rejected: month 13, day-first dotted order, hour 25, and trailing text after a date.
  for (const char* bad :
       {"2026-13-01T00:00:00", "05.12.2026", "2026-12-05T25:00:00", "2026-12-05x"}) {
    EXPECT_FALSE(ParseXmlDateTime(bad, error).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tessan
