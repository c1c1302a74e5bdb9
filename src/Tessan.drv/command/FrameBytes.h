// Byte-level building blocks of the device's two framings, shared by the
// link and the packet decoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessan {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// Handshake and framing bytes of the old protocol.
inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kENQ = 0x05;
inline constexpr uint8_t kACK = 0x06;
inline constexpr uint8_t kNAK = 0x15;

// The alternative protocol: every frame opens with kAltStart, which is never
// stuffed; inside the frame kAltStart and kAltEsc travel as kAltEsc followed
// by their escape code.
inline constexpr uint8_t kAltStart = 0x8F;
inline constexpr uint8_t kAltEsc = 0x9F;
inline constexpr uint8_t kAltEscStart = 0x81;  // kAltEsc kAltEscStart = 0x8F
inline constexpr uint8_t kAltEscEsc = 0x83;    // kAltEsc kAltEscEsc = 0x9F

// Commands above 0xFF travel as two bytes: this prefix, then the sub-command.
inline constexpr uint8_t kLongCommandPrefix = 0xFF;

// The value in exactly `count` bytes, low byte first; higher bytes are cut.
Bytes EncodeLE(uint64_t value, size_t count);
void AppendLE(Bytes& out, uint64_t value, size_t count);

// One byte for codes up to 0xFF, else the high byte (0xFF) then the low byte.
Bytes CommandBytes(uint32_t code);

// XOR of all bytes; 0 for none.
uint8_t Lrc(const uint8_t* data, size_t size);
inline uint8_t Lrc(const Bytes& data) {
  return Lrc(data.data(), data.size());
}

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no
// reflection, no final XOR. 0xFFFF for no bytes.
uint16_t Crc16(const uint8_t* data, size_t size);
inline uint16_t Crc16(const Bytes& data) {
  return Crc16(data.data(), data.size());
}

// What is wrong with an old-protocol frame (STX, LEN, body, LRC), if anything.
enum class OldFrameFault : uint8_t { kNone, kTooShort, kNoStx, kLenMismatch, kBadLrc };
OldFrameFault CheckOldFrame(ByteSpan frame);

// Appends a byte of an alternative-protocol frame body, escaped.
void AppendStuffed(Bytes& out, uint8_t byte);

// Name of a handshake or other single byte for the traffic log: "<ENQ>",
// "<ACK>" ... for control codes, the character for printable ASCII, "<?>"
// for the rest.
std::string ByteName(uint8_t byte);

}  // namespace tessan
