// Byte strings and what both framings share: their control bytes,
// little-endian fields, the old protocol's XOR checksum and the alternative
// protocol's CRC-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::emu {

using Bytes = std::vector<uint8_t>;

// Control bytes of the old protocol.
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEnq = 0x05;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;

// Start and escape bytes of the alternative protocol: a literal 0x8F or 0x9F
// inside a frame travels as 9F 81 or 9F 83.
inline constexpr uint8_t kAltStart = 0x8F;
inline constexpr uint8_t kAltEscape = 0x9F;
inline constexpr uint8_t kAltEscapedStart = 0x81;
inline constexpr uint8_t kAltEscapedEscape = 0x83;

inline Bytes ToBytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}
inline std::string ToString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Appends the low `width` bytes of value, low byte first.
void PutLE(Bytes& out, uint64_t value, int width);
// Appends text cut or padded with `pad` to exactly `width` bytes.
void PutFixed(Bytes& out, std::string_view text, size_t width, uint8_t pad = 0);

// XOR of all bytes (0 for none): the old protocol's LRC.
uint8_t Lrc(const uint8_t* data, size_t size);
inline uint8_t Lrc(const Bytes& b) {
  return Lrc(b.data(), b.size());
}

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no
// final XOR. The alternative protocol protects each frame with it.
uint16_t Crc16(const uint8_t* data, size_t size);
inline uint16_t Crc16(const Bytes& b) {
  return Crc16(b.data(), b.size());
}

// Sequential reader of a command's parameters. Reading past the end yields
// zeros and sets the short flag, so a handler reads all its fields and then
// checks once whether the request held them.
class ByteReader {
 public:
  explicit ByteReader(const Bytes& data, size_t offset = 0) : data_(data), pos_(offset) {}

  uint64_t Le(int width);
  uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
  Bytes Rest();

  size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool Short() const { return short_; }

 private:
  const Bytes& data_;
  size_t pos_;
  bool short_ = false;
};

}  // namespace tessan::emu
