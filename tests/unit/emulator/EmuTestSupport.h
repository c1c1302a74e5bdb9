// Shared helpers of the emulator tests: an emulator on a virtual clock with
// one link session, and request frames built the way the driver sends them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Bytes.h"
#include "core/Emulator.h"
#include "support/TestSupport.h"

namespace tessan::emu::test {

// Command bytes, the 4-byte password (unless omitted) and the parameters.
inline Bytes Request(uint16_t code, std::optional<uint32_t> password, const Bytes& params = {}) {
  Bytes b;
  if (code > 0xFF) b.push_back(0xFF);
  b.push_back(static_cast<uint8_t>(code & 0xFF));
  if (password) PutLE(b, *password, 4);
  b.insert(b.end(), params.begin(), params.end());
  return b;
}

inline Bytes OldFrame(const Bytes& body) {
  Bytes f{0x02, static_cast<uint8_t>(body.size())};
  f.insert(f.end(), body.begin(), body.end());
  uint8_t lrc = static_cast<uint8_t>(body.size());
  for (uint8_t b : body)
    lrc ^= b;
  f.push_back(lrc);
  return f;
}

inline Bytes Stuff(const Bytes& raw) {
  Bytes out;
  for (uint8_t b : raw) {
    if (b == 0x8F) {
      out.insert(out.end(), {0x9F, 0x81});
    } else if (b == 0x9F) {
      out.insert(out.end(), {0x9F, 0x83});
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// 8F, then stuffed LEN, sequence number, body and CRC-16.
inline Bytes AltFrame(uint16_t seq, const Bytes& body) {
  Bytes raw;
  PutLE(raw, body.size() + 2, 2);
  PutLE(raw, seq, 2);
  raw.insert(raw.end(), body.begin(), body.end());
  PutLE(raw, Crc16(raw), 2);
  Bytes f{0x8F};
  const Bytes s = Stuff(raw);
  f.insert(f.end(), s.begin(), s.end());
  return f;
}

struct Rig {
  explicit Rig(ProtocolChoice protocol = ProtocolChoice::kAuto, uint64_t seed = 1)
      : emu(clock, protocol, seed), link(emu.NewSession()) {}

  Output Feed(const Bytes& bytes) { return link->Receive(bytes, nowMs); }
  Bytes Send(const Bytes& bytes) { return Feed(bytes).AllBytes(); }
  // Runs a request through the printer model alone, without framing.
  Bytes Execute(const Bytes& request) { return emu.Model().Execute(request); }
  PrinterState& State() { return emu.Model().State(); }
  Counters& Stats() { return emu.Stats(); }

  tessan::test::VirtualClock clock;  // 2026-12-05 12:00
  Emulator emu;
  std::unique_ptr<LinkSession> link;
  int64_t nowMs = 1000;
};

inline constexpr uint32_t kAdmin = 30;  // factory password of operator 30

// The old framing's handshake bytes.
inline constexpr uint8_t ENQ = 0x05, ACK = 0x06, NAK = 0x15;

// The little-endian number of `width` bytes at `at`.
inline uint64_t Le(const Bytes& b, size_t at, int width) {
  ByteReader r(b, at);
  return r.Le(width);
}

}  // namespace tessan::emu::test
