// The printer's side of the old protocol.
//
// Frame: STX, LEN, LEN bytes of body (command bytes, then password and
// parameters, or in an answer the error code and data), LRC = XOR of LEN and
// the body. Around each frame a handshake:
//   - ENQ: NAK when idle; ACK and the pending answer again while the last
//     answer has not been acknowledged.
//   - a request frame: NAK when the LRC is wrong; else ACK, execute, send the
//     answer frame, which stays pending until the driver's ACK.
//   - NAK from the driver leaves the answer pending for the next ENQ.
#pragma once

#include <cstdint>
#include <optional>

#include "core/Bytes.h"
#include "core/link/LinkContext.h"
#include "core/link/Output.h"

namespace tessan::emu {

class OldFraming {
 public:
  explicit OldFraming(LinkContext& ctx, int frameTimeoutMs = kDefaultFrameTimeoutMs)
      : ctx_(ctx), frameTimeoutMs_(frameTimeoutMs) {}

  // Takes one received byte; replies are appended to out. Returns a stall
  // length in ms when a stall fault hit the frame just completed, else 0.
  int Feed(uint8_t byte, int64_t nowMs, Output& out);
  // Abandons a partial frame whose next byte is overdue.
  void Expire(int64_t nowMs);
  bool Idle() const { return state_ == State::kIdle; }
  bool HasPending() const { return ctx_.memory.oldPending.has_value(); }
  void Reset();

  // An answer frame for an answer body (command bytes, error code, data).
  static Bytes BuildFrame(const Bytes& body);

 private:
  enum class State { kIdle, kLen, kBody, kLrc };

  int OnFrame(Output& out, int64_t nowMs);

  LinkContext& ctx_;
  int frameTimeoutMs_;
  State state_ = State::kIdle;
  uint8_t len_ = 0;
  Bytes body_;
  int64_t lastByteMs_ = 0;
};

}  // namespace tessan::emu
