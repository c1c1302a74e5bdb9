/*
 * Writes and reads little-endian fields, writes fixed-width text, and computes the two framing
 * checksums. ByteReader walks a parameter buffer by position and records a short read instead of
 * failing, so a handler checks Short() once after all its reads.
 */
#include "core/Bytes.h"

namespace tessan::emu {

void PutLE(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) {
    // Widths above 8 append zero bytes because a uint64_t holds only eight, so value 0x1234 at
    // width 10 gives 34 12 followed by eight zeros.
    out.push_back(static_cast<uint8_t>(i < 8 ? (value >> (8 * i)) & 0xFF : 0));
  }
}

void PutFixed(Bytes& out, std::string_view text, size_t width, uint8_t pad) {
  for (size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : pad);
  }
}

uint8_t Lrc(const uint8_t* data, size_t size) {
  uint8_t x = 0;
  for (size_t i = 0; i < size; ++i)
    x ^= data[i];
  return x;
}

uint16_t Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // Works most significant bit first: when the top bit falls out, the polynomial is XORed into
      // the shifted value.
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

uint64_t ByteReader::Le(int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    if (pos_ < data_.size()) {
      if (i < 8) v |= static_cast<uint64_t>(data_[pos_]) << (8 * i);
      ++pos_;
    } else {
      // The position stays at the end, so each missing byte reads as zero.
      short_ = true;
    }
  }
  return v;
}

Bytes ByteReader::Rest() {
  Bytes rest;
  if (pos_ < data_.size())
    rest.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.end());
  pos_ = data_.size();
  return rest;
}

}  // namespace tessan::emu
