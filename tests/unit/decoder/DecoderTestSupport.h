// Byte builders for the decoder tests: hexadecimal text to bytes, and a
// well-formed old-protocol frame around a body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan::test {

// "02 05 11" -> {0x02, 0x05, 0x11}; blanks are ignored.
inline std::vector<uint8_t> H(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : hex) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

// STX, the length, the body and the LRC (XOR of the length and the body).
inline std::vector<uint8_t> Frame(const std::string& bodyHex) {
  const std::vector<uint8_t> body = H(bodyHex);
  std::vector<uint8_t> frame{0x02, static_cast<uint8_t>(body.size())};
  uint8_t lrc = frame[1];
  for (uint8_t b : body) {
    frame.push_back(b);
    lrc ^= b;
  }
  frame.push_back(lrc);
  return frame;
}

}  // namespace tessan::test
