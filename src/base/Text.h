// Small text helpers shared by the whole driver: printf-style formatting,
// hexadecimal renderings for logs, ASCII case handling and integer parsing.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__clang__)
#define TESSAN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#elif defined(__GNUC__)
#define TESSAN_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define TESSAN_PRINTF(fmt, args)
#endif

namespace tessan {

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) TESSAN_PRINTF(1, 2);
std::string FormatV(const char* fmt, va_list args);
// The same without a heap copy for short texts: formatted into `small`
// (smallSize bytes) when it fits, else into `large`; the view is of
// whichever holds the text: empty for a null format, and without data
// (a null pointer) when the library refuses the format.
std::string_view FormatVInto(char* small, size_t smallSize, std::string& large, const char* fmt,
                             va_list args);

// Two upper-case hexadecimal digits per byte, optionally separated by one blank.
std::string HexDump(std::string_view bytes, bool blanks = true);
inline std::string HexDump(const std::vector<uint8_t>& bytes, bool blanks = true) {
  return HexDump(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 blanks);
}
// Upper-case hexadecimal of an unsigned value with the given number of digits.
std::string HexU(uint64_t value, int digits);

std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool AsciiIEquals(std::string_view a, std::string_view b);
bool AsciiIStartsWith(std::string_view s, std::string_view prefix);

// Strips leading and trailing characters with codes up to 32.
std::string_view TrimControl(std::string_view s);

std::vector<std::string> Split(std::string_view s, char separator);

// The standard integer syntax of the driver's texts: optional sign and
// decimal digits, or a "$"/"0x"-prefixed hexadecimal form. The whole text
// must be the number (surrounding blanks are not allowed). nullopt when it
// does not parse or does not fit 64 bits.
std::optional<int64_t> ParseInt64(std::string_view s);

}  // namespace tessan
