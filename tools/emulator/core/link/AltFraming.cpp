/*
 * Receives the alternative protocol one byte at a time and builds its answer frames. Feed unstuffs
 * bytes and steps through LEN, body and CRC. OnWholeFrame checks the CRC and OnFrame handles the
 * request: it asks LinkContext for this frame's faults, spots repeats through the printer-wide
 * ExchangeMemory, executes or refuses, stores the answer and sends it through
 * FrameFaults::EmitFrame. Feed's return value is a stall length in milliseconds, nonzero only when
 * a stall fault fires.
 */
#include "core/link/AltFraming.h"

namespace tessan::emu {

Bytes AltFraming::BuildFrame(uint16_t sequence, const Bytes& body) {
  Bytes raw;
  if (body.empty()) {
    // The empty frame carries neither a sequence number nor a body, only LEN 0 and its CRC.
    PutLE(raw, 0, 2);
  } else {
    // LEN counts the sequence number too: a three-byte body gives LEN 5.
    PutLE(raw, body.size() + 2, 2);
    PutLE(raw, sequence, 2);
    raw.insert(raw.end(), body.begin(), body.end());
  }
  // The CRC is appended before stuffing, so its own bytes are escaped like the rest when they
  // equal the start or escape byte.
  PutLE(raw, Crc16(raw), 2);
  Bytes frame{kAltStart};
  for (uint8_t b : raw) {
    if (b == kAltStart) {
      frame.insert(frame.end(), {kAltEscape, kAltEscapedStart});
    } else if (b == kAltEscape) {
      frame.insert(frame.end(), {kAltEscape, kAltEscapedEscape});
    } else {
      frame.push_back(b);
    }
  }
  return frame;
}

void AltFraming::Reset() {
  state_ = State::kWaitStart;
  escape_ = false;
  body_.clear();
}

void AltFraming::Abandon() {
  ctx_.BadFrame("frame abandoned");
  state_ = State::kWaitStart;
  escape_ = false;
  body_.clear();
}

void AltFraming::Expire(int64_t nowMs) {
  if (state_ != State::kWaitStart && nowMs - lastByteMs_ > frameTimeoutMs_) Abandon();
}

int AltFraming::Feed(uint8_t byte, int64_t nowMs, Output& out) {
  Expire(nowMs);
  // Updated only after Expire, so the timeout measures the gap to the previous byte rather than to
  // this one.
  lastByteMs_ = nowMs;
  // The start byte is never stuffed, so it always begins a new frame.
  if (byte == kAltStart) {
    // An unfinished frame is counted as bad before the new one starts.
    if (state_ != State::kWaitStart) Abandon();
    state_ = State::kLenLo;
    escape_ = false;
    body_.clear();
    return 0;
  }
  // Bytes between frames are dropped until a start byte is seen.
  if (state_ == State::kWaitStart) return 0;
  uint8_t v = byte;
  if (escape_) {
    escape_ = false;
    if (byte == kAltEscapedStart) {
      v = kAltStart;
    } else if (byte == kAltEscapedEscape) {
      v = kAltEscape;
    } else {
      // Only the two escaped forms may follow an escape byte; anything else ends the frame.
      Abandon();
      return 0;
    }
  } else if (byte == kAltEscape) {
    escape_ = true;
    return 0;
  }

  switch (state_) {
    case State::kWaitStart:
      break;
    case State::kLenLo:
      len_ = v;
      state_ = State::kLenHi;
      break;
    case State::kLenHi:
      len_ = static_cast<uint16_t>(len_ | (v << 8));
      // LEN 0 is the empty frame and goes straight to the CRC; LEN 1 could not hold the sequence
      // number.
      if (len_ == 1 || len_ == 0xFFFF) {
        Abandon();  // a sequence number takes two bytes; FFFF is never valid
      } else {
        state_ = len_ == 0 ? State::kCrcLo : State::kBody;
      }
      break;
    case State::kBody:
      body_.push_back(v);
      // Body bytes are counted after unstuffing, so LEN is the unstuffed length.
      if (body_.size() == len_) state_ = State::kCrcLo;
      break;
    case State::kCrcLo:
      crc_ = v;
      state_ = State::kCrcHi;
      break;
    case State::kCrcHi:
      crc_ = static_cast<uint16_t>(crc_ | (v << 8));
      state_ = State::kWaitStart;
      // The state is back to waiting before the frame is handled, so whatever OnWholeFrame does,
      // the next byte needs a new start byte.
      return OnWholeFrame(out, nowMs);
  }
  return 0;
}

int AltFraming::OnWholeFrame(Output& out, int64_t nowMs) {
  Bytes covered;
  PutLE(covered, len_, 2);
  covered.insert(covered.end(), body_.begin(), body_.end());
  // A frame failing its CRC gets no answer at all; the driver's retry is what recovers it.
  if (Crc16(covered) != crc_) {
    ctx_.BadFrame("bad CRC");
    return 0;
  }
  if (len_ == 2) {
    // A frame with a sequence number but no command asks for nothing.
    ctx_.BadFrame("frame without a command");
    return 0;
  }
  return OnFrame(out, nowMs);
}

int AltFraming::OnFrame(Output& out, int64_t nowMs) {
  Counters& counters = ctx_.counters;
  ++counters.framesReceived;
  if (len_ == 0) {
    // The empty frame: answered in kind.
    out.Send(BuildFrame(0, {}));
    return 0;
  }
  // LEN 0, 1 and 2 never reach this point, so the body holds at least the two sequence bytes and
  // one command byte.
  const uint16_t sequence = static_cast<uint16_t>(body_[0] | (body_[1] << 8));
  Bytes request(body_.begin() + 2, body_.end());
  const FrameFaults faults = ctx_.DecideFaults(request, Framing::kAlt);
  if (faults.close) {
    Reset();
    out.Close();
    return 0;
  }
  // A stall returns before anything is executed or stored, so the request counts as not taken.
  if (faults.stallMs > 0) return faults.stallMs;
  if (faults.nak) return 0;  // no NAK in this protocol: the request is simply not taken

  const Bytes* answer = nullptr;
  auto& last = ctx_.memory.altLast;
  // A repeat is answered from memory whatever refuse fault fired, and the printer does not execute
  // it a second time.
  if (last && last->sequence == sequence && last->request == request) {
    ++counters.answersResent;
    answer = &last->answer;
  } else if (faults.refuseCode != 0) {
    // A refusal is stored like an executed answer, so a repeat of the request gets the same
    // refusal.
    last = ExchangeMemory::AltStored{sequence, request,
                                     PrinterModel::Refusal(request, faults.refuseCode)};
    answer = &last->answer;
  } else {
    Bytes executed = ctx_.Execute(request);
    faults.Reshape(executed);
    last = ExchangeMemory::AltStored{sequence, request, std::move(executed)};
    answer = &last->answer;
  }
  // The answer is already stored, so the driver's retry after the silence is treated as a repeat
  // and gets it.
  if (faults.muteMs > 0) {
    ctx_.model.State().silentUntilMs = nowMs + faults.muteMs;
    return 0;
  }
  // A lost answer also stays in memory for the retry.
  if (!faults.loseAnswer) faults.EmitFrame(out, BuildFrame(sequence, *answer));
  return 0;
}

}  // namespace tessan::emu
