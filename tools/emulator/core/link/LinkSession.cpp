/*
 * Feeds a connection's incoming bytes to the old or the alternative framing and gathers what they
 * send back into one Output. The protocol choice fixes the framing or, in automatic mode, picks
 * one byte by byte. A stall that a framing reports is recorded here, along with the fault
 * injector's clear count at that moment.
 */
#include "core/link/LinkSession.h"

namespace tessan::emu {

LinkSession::LinkSession(LinkContext& ctx, ProtocolChoice choice, int frameTimeoutMs)
    : ctx_(ctx), choice_(choice), old_(ctx, frameTimeoutMs), alt_(ctx, frameTimeoutMs) {}

const char* LinkSession::ActiveProtocol() const {
  switch (active_) {
    case Active::kOld:
      return "old";
    case Active::kAlt:
      return "alt";
    case Active::kNone:
      break;
  }
  return "none";
}

Output LinkSession::Receive(const uint8_t* data, size_t size, int64_t nowMs) {
  Output out;
  // Every received byte is counted, including those thrown away below while stalled or silent.
  ctx_.counters.bytesIn += size;
  for (size_t i = 0; i < size; ++i) {
    // Bytes that arrive while the printer is stalled or silent never reach either framing.
    if (Stalled(nowMs) || Silent(nowMs)) continue;
    const uint8_t b = data[i];
    Active target = Active::kOld;
    if (choice_ == ProtocolChoice::kAlt) {
      target = Active::kAlt;
    } else if (choice_ == ProtocolChoice::kAuto) {
      // Timed-out partial frames are dropped first, so a stale half frame cannot hold on to the
      // choice of framing.
      old_.Expire(nowMs);
      alt_.Expire(nowMs);
      // A frame under way keeps its framing; between frames the byte decides.
      if (!alt_.Idle() || (old_.Idle() && b == kAltStart)) target = Active::kAlt;
    }
    active_ = target;
    const int stallMs =
        target == Active::kAlt ? alt_.Feed(b, nowMs, out) : old_.Feed(b, nowMs, out);
    if (stallMs > 0) {
      stalledUntilMs_ = nowMs + stallMs;
      // A Clear() of the faults changes this count and so ends the stall early.
      stallClears_ = ctx_.faults.Clears();
    }
    // Bytes after a close in the same buffer are never parsed.
    if (out.HasClose()) break;  // nothing more is read from a dropped connection
  }
  return out;
}

}  // namespace tessan::emu
