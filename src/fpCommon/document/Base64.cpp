/*
 * Encodes bytes three at a time into four alphabet characters, with "=" padding. Decodes by
 * shifting 6-bit values into 24-bit groups, skipping characters up to code 32, then checking the
 * final partial group against the padding count.
 */
#include "fpCommon/document/Base64.h"

#include <cstdint>

namespace tessan {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole quads; for example, 4 bytes reserve (6/3)*4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=". For example, "M" (0x4D) becomes "TQ==".
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int sextets = 0;  // sextets collected in the current quad
  int padding = 0;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = SextetOf(c);
    if (v < 0 || padding > 0) return std::nullopt;  // data after padding
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++sextets == 4) {
      out += static_cast<char>(acc >> 16 & 0xFF);
      out += static_cast<char>(acc >> 8 & 0xFF);
      out += static_cast<char>(acc & 0xFF);
      acc = 0;
      sextets = 0;
    }
  }
  // A last quad of one sextet carries no whole byte; padding must complete
  // the quad it ends.
  if (sextets == 1) return std::nullopt;
  // "TQ==" passes because 2 sextets + 2 padding = 4. "TQ=" fails, and so does padding with no
  // data, such as "====".
  if (padding > 0 && (sextets == 0 || sextets + padding != 4)) return std::nullopt;
  if (sextets == 2) {
    // Two sextets hold 12 bits: the top 8 are one byte and the low 4 are dropped. For "TQ", acc =
    // 0x4D0 and shifting right by 4 gives 0x4D.
    out += static_cast<char>(acc >> 4 & 0xFF);
  } else if (sextets == 3) {
    // Three sextets hold 18 bits: two bytes plus 2 bits that are dropped.
    out += static_cast<char>(acc >> 10 & 0xFF);
    out += static_cast<char>(acc >> 2 & 0xFF);
  }
  return out;
}

}  // namespace tessan
