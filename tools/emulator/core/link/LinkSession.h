// One connection's view of the printer: the bytes that arrive go to the old
// or the alternative framing, and what the framings answer comes back as
// output steps for the transport. Free of sockets and timers: time comes in
// with the bytes, so tests drive it directly.
#pragma once

#include <cstdint>

#include "core/Bytes.h"
#include "core/link/AltFraming.h"
#include "core/link/LinkContext.h"
#include "core/link/OldFraming.h"
#include "core/link/Output.h"

namespace tessan::emu {

enum class ProtocolChoice {
  kAuto,  // by what arrives: 0x8F between frames starts an alternative frame
  kOld,
  kAlt,
};

class LinkSession {
 public:
  LinkSession(LinkContext& ctx, ProtocolChoice choice, int frameTimeoutMs = kDefaultFrameTimeoutMs);

  Output Receive(const uint8_t* data, size_t size, int64_t nowMs);
  Output Receive(const Bytes& data, int64_t nowMs) {
    return Receive(data.data(), data.size(), nowMs);
  }

  // While stalled, everything received is discarded unanswered; clearing
  // every fault ends it.
  bool Stalled(int64_t nowMs) const {
    return nowMs < stalledUntilMs_ && stallClears_ == ctx_.faults.Clears();
  }
  // While the printer is silent (a mute fault, the "silent" key), every
  // connection hears nothing and everything received is discarded.
  bool Silent(int64_t nowMs) const { return nowMs < ctx_.model.State().silentUntilMs; }
  // "old", "alt" or "none" (nothing framed yet).
  const char* ActiveProtocol() const;

 private:
  enum class Active { kNone, kOld, kAlt };

  LinkContext& ctx_;
  ProtocolChoice choice_;
  OldFraming old_;
  AltFraming alt_;
  Active active_ = Active::kNone;
  int64_t stalledUntilMs_ = INT64_MIN;
  uint64_t stallClears_ = 0;
};

}  // namespace tessan::emu
