/*
 * Implements the shared text helpers: printf-style formatting with a stack buffer for short
 * results, hexadecimal renderings, ASCII-only case folding, blank trimming, splitting and integer
 * parsing. FormatVInto does the formatting work, and FormatV and Format are thin wrappers over it.
 * The other helpers stand alone and work byte by byte on std::string_view, without touching the
 * locale.
 */
#include "base/Text.h"

#include <cstdio>
#include <limits>
#include <utility>

namespace tessan {

std::string_view FormatVInto(char* small, size_t smallSize, std::string& large, const char* fmt,
                             va_list args) {
  if (fmt == nullptr) return "";
  va_list copy;
  // The second vsnprintf below needs args intact, so this first pass consumes a copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, smallSize, fmt, copy);
  va_end(copy);
  if (n < 0) return {};  // no data: the library refused the format
  const auto size = static_cast<size_t>(n);
  // The test size < smallSize leaves room for the terminator. A 300-character result with a
  // 256-byte buffer makes n 300 and falls through to the second pass.
  if (size < smallSize) return {small, size};
  // The size is known now: one more pass straight into a string that fits.
  large.assign(size + 1, '\0');
  std::vsnprintf(large.data(), large.size(), fmt, args);
  large.resize(size);
  return large;
}

std::string FormatV(const char* fmt, va_list args) {
  char small[256];
  std::string large;
  const std::string_view text = FormatVInto(small, sizeof small, large, fmt, args);
  // The view points either into small, which dies with this frame and must be copied, or into
  // large, which can be moved out.
  return text.data() == large.data() ? std::move(large) : std::string(text);
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = FormatV(fmt, args);
  va_end(args);
  return out;
}

std::string HexDump(std::string_view bytes, bool blanks) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte is the length with blanks, less one.
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (blanks && i > 0) out += ' ';
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::string HexU(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low digits nibbles are kept: HexU(0x1A3, 2) gives "A3", and HexU(0xF, 4) gives
  // "000F".
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Only A to Z are folded. Every other byte, non-ASCII UTF-8 bytes included, must match exactly.
bool AsciiIEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool AsciiIStartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && AsciiIEquals(s.substr(0, prefix.size()), prefix);
}

std::string_view TrimControl(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
    s.remove_suffix(1);
  return s;
}

// Always gives at least one part: an empty text gives one empty string, and "a,,b," gives "a", "",
// "b", "".
std::vector<std::string> Split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
  return parts;
}

std::optional<int64_t> ParseInt64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  size_t pos = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    pos = 1;
  }
  unsigned base = 10;
  // A prefix counts only after the optional sign, so "-$10" is -16. "0x" needs a character after
  // the '0', so a lone "0" stays decimal.
  if (pos < s.size() && s[pos] == '$') {
    base = 16;
    ++pos;
  } else if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is refused.
  if (pos >= s.size()) return std::nullopt;
  // A negative number may reach 2^63 in magnitude, one more than the positive maximum.
  const uint64_t limit =
      negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t value = 0;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // value * base + digit fits limit exactly when value <= (limit - digit) / base. Testing before
    // multiplying keeps the unsigned value from wrapping, so "9223372036854775808" fails while its
    // negative form passes.
    if (value > (limit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  // Negating in unsigned arithmetic turns a magnitude of 2^63 into the int64 minimum without
  // signed overflow.
  if (negative) return static_cast<int64_t>(0 - value);
  return static_cast<int64_t>(value);
}

}  // namespace tessan
