/*
 * Runs the printer's side of the old framing one byte at a time. Feed walks a state machine from
 * idle through the length, the body and the check byte. On a whole, valid frame, OnFrame asks the
 * shared context which faults to inject, executes the body and builds the answer frame. That
 * answer stays in the context's memory as the pending answer, so an ENQ can fetch it again until
 * an ACK clears it. Expire runs at the start of every Feed and drops a half-received frame once
 * the line has been quiet too long.
 */
#include "core/link/OldFraming.h"

namespace tessan::emu {

// The check byte is Lrc of the body XORed with the length, the same sum Feed verifies on requests.
// LEN is a single byte, so OnFrame shortens any answer longer than 255 bytes before it gets here.
Bytes OldFraming::BuildFrame(const Bytes& body) {
  Bytes frame;
  // Three bytes of framing: STX, LEN and the check byte.
  frame.reserve(body.size() + 3);
  frame.push_back(kStx);
  frame.push_back(static_cast<uint8_t>(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(static_cast<uint8_t>(Lrc(body) ^ static_cast<uint8_t>(body.size())));
  return frame;
}

void OldFraming::Reset() {
  state_ = State::kIdle;
  body_.clear();
}

void OldFraming::Expire(int64_t nowMs) {
  // The gap must exceed the timeout; with a 100 ms timeout, a byte 100 ms after the last is still
  // taken, while one 101 ms after drops the frame.
  if (state_ != State::kIdle && nowMs - lastByteMs_ > frameTimeoutMs_) {
    ctx_.BadFrame("frame abandoned: the next byte came too late");
    state_ = State::kIdle;
    body_.clear();
  }
}

int OldFraming::Feed(uint8_t byte, int64_t nowMs, Output& out) {
  // Expire must see the previous byte's time, so lastByteMs_ is updated only after it.
  Expire(nowMs);
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::kIdle:
      switch (byte) {
        case kStx:
          state_ = State::kLen;
          body_.clear();
          break;
        case kEnq:
          ++ctx_.counters.enqReceived;
          // The ACK tells the driver a pending answer follows; the answer goes out again
          // unchanged.
          if (ctx_.memory.oldPending) {
            out.Send(kAck);
            out.Send(*ctx_.memory.oldPending);
            ++ctx_.counters.answersResent;
          } else {
            out.Send(kNak);
            ++ctx_.counters.naksSent;
          }
          break;
        case kAck:
          // The driver's ACK ends the pending answer, so a later ENQ gets a NAK.
          ctx_.memory.oldPending.reset();
          break;
        default:  // NAK and line noise: the answer stays pending for ENQ
          break;
      }
      return 0;
    case State::kLen:
      len_ = byte;
      // A zero length skips the body, and the check byte that follows is refused as an empty
      // frame.
      state_ = len_ == 0 ? State::kLrc : State::kBody;
      return 0;
    case State::kBody:
      body_.push_back(byte);
      if (body_.size() == len_) state_ = State::kLrc;
      return 0;
    case State::kLrc: {
      state_ = State::kIdle;
      // An empty frame is NAKed even when its check byte matches.
      if (len_ == 0 || static_cast<uint8_t>(Lrc(body_) ^ len_) != byte) {
        ctx_.BadFrame(len_ == 0 ? "empty frame" : "bad LRC");
        ++ctx_.counters.naksSent;
        out.Send(kNak);
        return 0;
      }
      return OnFrame(out, nowMs);
    }
  }
  return 0;
}

int OldFraming::OnFrame(Output& out, int64_t nowMs) {
  Counters& counters = ctx_.counters;
  ++counters.framesReceived;
  const FrameFaults faults = ctx_.DecideFaults(body_, Framing::kOld);
  // Closing drops any half-built frame, but the pending answer in the context's memory is left as
  // it was.
  if (faults.close) {
    Reset();
    out.Close();
    return 0;
  }
  // A stall returns before any ACK; the caller holds the line for this many ms.
  if (faults.stallMs > 0) return faults.stallMs;
  if (faults.nak) {
    ++counters.naksSent;
    out.Send(kNak);
    return 0;
  }
  // A refused frame is ACKed and answered with its command bytes and the fault's code, and that
  // answer is kept pending just like a real one.
  if (faults.refuseCode != 0) {
    faults.EmitAck(out);
    ctx_.memory.oldPending = BuildFrame(PrinterModel::Refusal(body_, faults.refuseCode));
    faults.EmitFrame(out, *ctx_.memory.oldPending);
    return 0;
  }
  // A muted printer takes the frame and executes it, but says nothing:
  // not even the ACK. A lost or garbled ACK is a line fault: the printer
  // took the frame and answers it as usual.
  if (faults.muteMs == 0) faults.EmitAck(out);
  Bytes answer = ctx_.Execute(body_);
  faults.Reshape(answer);
  // An answer of 256 bytes or more cannot be framed; for a two-byte command such as FF 4A, it
  // becomes FF 4A followed by the internal error code.
  if (answer.size() > 0xFF) {
    // Cannot travel in one frame: report an internal error instead.
    const size_t commandSize = answer[0] == 0xFF ? 2 : 1;
    answer.resize(commandSize);
    answer.push_back(errors::kInternal);
  }
  // Kept even when the answer is muted or lost, so that a later ENQ can still recover it.
  ctx_.memory.oldPending = BuildFrame(answer);
  if (faults.muteMs > 0) {
    // Silent in LinkSession reads this deadline, so every connection hears nothing until it
    // passes.
    ctx_.model.State().silentUntilMs = nowMs + faults.muteMs;
    return 0;
  }
  if (!faults.loseAnswer) faults.EmitFrame(out, *ctx_.memory.oldPending);
  return 0;
}

}  // namespace tessan::emu
