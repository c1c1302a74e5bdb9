/*
 * Builds and checks the bytes of both framings. It holds little-endian packing, command codes, the
 * XOR LRC of the old frame and the MSB-first CRC-16 of the alternative one. It also escapes
 * alternative-frame bytes, names single bytes for the log, and checks old frames field by field.
 */
#include "Tessan.drv/command/FrameBytes.h"

namespace tessan {

void AppendLE(Bytes& out, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Positions from the ninth byte on are zero, so no shift reaches 64 bits.
    out.push_back(i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
  }
}

Bytes EncodeLE(uint64_t value, size_t count) {
  Bytes out;
  out.reserve(count);
  AppendLE(out, value, count);
  return out;
}

Bytes CommandBytes(uint32_t code) {
  if (code <= 0xFF) return {static_cast<uint8_t>(code)};
  // Code 0xFF0A becomes 0xFF 0x0A; any bits above the second byte are dropped.
  return {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
}

uint8_t Lrc(const uint8_t* data, size_t size) {
  uint8_t lrc = 0;
  for (size_t i = 0; i < size; ++i)
    lrc ^= data[i];
  return lrc;
}

uint16_t Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    // Each byte enters the top of the register and is shifted out from the high bit, without
    // reflection.
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

void AppendStuffed(Bytes& out, uint8_t byte) {
  if (byte == kAltStart) {
    out.push_back(kAltEsc);
    out.push_back(kAltEscStart);
  } else if (byte == kAltEsc) {
    out.push_back(kAltEsc);
    out.push_back(kAltEscEsc);
  } else {
    out.push_back(byte);
  }
}

std::string ByteName(uint8_t byte) {
  static constexpr const char* kControlNames[32] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  if (byte < 32) return std::string("<") + kControlNames[byte] + ">";
  if (byte == 0x7F) return "<DEL>";
  if (byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  return "<?>";
}

OldFrameFault CheckOldFrame(ByteSpan frame) {
  if (frame.size() < 3) return OldFrameFault::kTooShort;
  if (frame[0] != kSTX) return OldFrameFault::kNoStx;
  // LEN counts the body alone: total minus STX, LEN and LRC. A 5-byte frame needs LEN 2.
  if (frame[1] != frame.size() - 3) return OldFrameFault::kLenMismatch;
  // The LRC covers LEN and the body, bytes 1 to size-2, but not STX or the LRC itself.
  if (Lrc(frame.data() + 1, frame.size() - 2) != frame.back()) return OldFrameFault::kBadLrc;
  return OldFrameFault::kNone;
}

}  // namespace tessan
