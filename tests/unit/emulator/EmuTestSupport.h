// Shared helpers of the emulator tests: an emulator on a virtual clock with
// one link session, and request frames built the way the driver sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/Encoding.h"
#include "base/Text.h"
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

// The data lines of a control command's reply, which must end in "ok".
inline std::vector<std::string> ControlLines(Rig& rig, const std::string& command) {
  const std::string reply = rig.emu.Control(command);
  EXPECT_TRUE(reply.size() >= 3 && reply.substr(reply.size() - 3) == "ok\n") << reply;
  std::vector<std::string> lines = Split(reply, '\n');
  lines.resize(lines.size() >= 2 ? lines.size() - 2 : 0);  // "ok" and the empty rest
  return lines;
}

inline constexpr uint32_t kAdmin = 30;  // factory password of operator 30

// The old framing's handshake bytes.
inline constexpr uint8_t ENQ = 0x05, ACK = 0x06, NAK = 0x15;

// The little-endian number of `width` bytes at `at`.
inline uint64_t Le(const Bytes& b, size_t at, int width) {
  ByteReader r(b, at);
  return r.Le(width);
}

struct Pos {
  uint64_t quantity = 1000000;  // millionths
  uint64_t price = 10000;
  uint64_t sum = 10000;
  uint8_t taxByte = 0x01;
  uint8_t operation = 1;
  uint8_t department = 1;
  uint8_t method = 4;
  uint8_t kind = 1;
  std::string name = "Товар";
};

// A printer with an open shift whose prints take no time, and the requests
// of a receipt as the driver sends them.
class Till {
 public:
  Till() {
    rig.State().mechanism.operationPrintMs = 0;
    rig.State().mechanism.reportPrintMs = 0;
    EXPECT_EQ(Error(0xE0), 0x00);
  }

  // The answer from the error byte on.
  Bytes Run(uint16_t code, const Bytes& params = {}) {
    const Bytes a = rig.Execute(Request(code, kAdmin, params));
    return Bytes(a.begin() + (code > 0xFF ? 2 : 1), a.end());
  }
  uint8_t Error(uint16_t code, const Bytes& params = {}) { return Run(code, params).at(0); }

  uint8_t Open(uint8_t type = 0x00) { return Error(0x8D, {type}); }
  uint8_t Add(const Pos& p) {
    Bytes b{p.operation};
    PutLE(b, p.quantity, 6);
    PutLE(b, p.price, 5);
    PutLE(b, p.sum, 5);
    PutLE(b, 0xFFFFFFFFFFull, 5);
    b.insert(b.end(), {p.taxByte, p.department, p.method, p.kind});
    const std::string name = Utf8ToCp1251(p.name);
    b.insert(b.end(), name.begin(), name.end());
    return Error(0xFF46, b);
  }
  // FF45 with payments by type index; the answer from the error byte on.
  Bytes Close(const std::map<int, uint64_t>& payments, uint8_t rounding = 0,
              uint8_t taxation = 0x01) {
    Bytes b;
    for (int type = 1; type <= 16; ++type) {
      auto it = payments.find(type);
      PutLE(b, it == payments.end() ? 0 : it->second, 5);
    }
    b.push_back(rounding);
    PutLE(b, 0, 30);
    b.push_back(taxation);
    return Run(0xFF45, b);
  }
  uint64_t Cash(uint8_t reg) { return Le(Run(0x1A, {reg}), 2, 6); }
  uint64_t Count(uint8_t reg) { return Le(Run(0x1B, {reg}), 2, 2); }
  std::string Journal(int last = 1) {
    std::string text = rig.emu.Control("journal " + std::to_string(last));
    return text.substr(0, text.size() - 3);  // without "ok\n"
  }
  const std::vector<JournalEntry>& Entries() { return rig.State().fn.journal; }

  Rig rig;
};

inline Bytes Tlv(uint16_t tag, const std::string& value) {
  Bytes b;
  PutLE(b, tag, 2);
  PutLE(b, value.size(), 2);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

}  // namespace tessan::emu::test
