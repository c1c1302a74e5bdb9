// The printer's side of the alternative protocol.
//
// Frame: 0x8F, then stuffed: LEN (word), sequence number (word), command
// bytes and parameters, CRC-16 (word) over LEN through the parameters. There
// is no handshake: a damaged frame is ignored and the driver asks again.
// The answer carries the request's sequence number. A request with the same
// sequence number and the same bytes as the last executed one is a repeat:
// it gets the stored answer and is not executed twice.
#pragma once

#include <cstdint>
#include <optional>

#include "core/Bytes.h"
#include "core/link/LinkContext.h"
#include "core/link/Output.h"

namespace tessan::emu {

class AltFraming {
 public:
  explicit AltFraming(LinkContext& ctx, int frameTimeoutMs = kDefaultFrameTimeoutMs)
      : ctx_(ctx), frameTimeoutMs_(frameTimeoutMs) {}

  // As OldFraming::Feed.
  int Feed(uint8_t byte, int64_t nowMs, Output& out);
  void Expire(int64_t nowMs);
  bool Idle() const { return state_ == State::kWaitStart; }
  // Forgets a partial frame (the printer's memory of its last exchange stays).
  void Reset();

  // A stuffed answer frame for a sequence number and an answer body (command
  // bytes, error code, data). An empty body gives the bare LEN 0 frame.
  static Bytes BuildFrame(uint16_t sequence, const Bytes& body);

 private:
  enum class State { kWaitStart, kLenLo, kLenHi, kBody, kCrcLo, kCrcHi };

  void Abandon();
  // A frame is in up to its CRC: checked, then taken.
  int OnWholeFrame(Output& out, int64_t nowMs);
  int OnFrame(Output& out, int64_t nowMs);

  LinkContext& ctx_;
  int frameTimeoutMs_;
  State state_ = State::kWaitStart;
  bool escape_ = false;
  uint16_t len_ = 0;
  uint16_t crc_ = 0;
  Bytes body_;  // sequence number, command bytes, parameters
  int64_t lastByteMs_ = 0;
};

}  // namespace tessan::emu
