#include "Tessan.drv/link/AltFraming.h"

#include <exception>
#include <utility>

#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

TAltReceiver::TAltReceiver(uint32_t commandCode, uint16_t linkSequence)
    : commandCode_(commandCode), linkSequence_(linkSequence) {}

TAltReceiver::Step TAltReceiver::Fail(int32_t code, std::string text) {
  code_ = code;
  text_ = std::move(text);
  return Step::kFailed;
}

TAltReceiver::Step TAltReceiver::Feed(uint8_t raw) {
  raw_.push_back(raw);
  if (escaped_) {
    escaped_ = false;
    if (raw == kAltEscStart) return Consume(kAltStart);
    if (raw == kAltEscEsc) return Consume(kAltEsc);
    return Fail(kLowBadAnswer, "Invalid sequence ESC + h" + HexU(raw, 2));
  }
  if (raw == kAltEsc) {
    escaped_ = true;
    return Step::kMore;
  }
  return Consume(raw);
}

TAltReceiver::Step TAltReceiver::Consume(uint8_t b) {
  if (remaining_ > 0) --remaining_;
  if (state_ != State::kWaitStart && state_ != State::kCrcLow && state_ != State::kCrcHigh) {
    crcBuffer_.push_back(b);
  }
  switch (state_) {
    case State::kWaitStart:
      return ConsumeStart(b);
    case State::kLenLow:
      len_ = b;
      state_ = State::kLenHigh;
      return Step::kMore;
    case State::kLenHigh:
      len_ = static_cast<uint16_t>(len_ | (b << 8));
      if (len_ == 1) return Fail(kLowBadAnswer, "Invalid LEN value = 1");
      remaining_ = len_ + 2u;  // what LEN counts, then the CRC
      state_ = len_ == 0 ? State::kCrcLow : State::kSeqLow;
      return Step::kMore;
    case State::kSeqLow:
      sequence_ = b;
      state_ = State::kSeqHigh;
      return Step::kMore;
    case State::kSeqHigh:
      sequence_ = static_cast<uint16_t>(sequence_ | (b << 8));
      desynchronised_ = sequence_ != linkSequence_;
      state_ = len_ == 2 ? State::kCrcLow : State::kCommand;
      return Step::kMore;
    case State::kCommand:
      return ConsumeCommand(b);
    case State::kData:
      answer_.push_back(b);
      if (answer_.size() + 3 == len_) state_ = State::kCrcLow;
      return Step::kMore;
    case State::kCrcLow:
      crc_ = b;
      state_ = State::kCrcHigh;
      return Step::kMore;
    case State::kCrcHigh:
      crc_ = static_cast<uint16_t>(crc_ | (b << 8));
      return CheckFrame();
  }
  return Fail(kLowInternalError, "Invalid internal RecvAnswer() state");
}

TAltReceiver::Step TAltReceiver::ConsumeStart(uint8_t b) {
  if (b == kAltStart) {
    state_ = State::kLenLow;
    return Step::kMore;
  }
  code_ = kLowBadAnswer;
  text_ = "Waiting STX, but receiving h" + HexU(b, 2);
  if (++trash_ >= kMaxTrashBeforeStart) return Step::kFailed;
  return Step::kMore;
}

TAltReceiver::Step TAltReceiver::ConsumeCommand(uint8_t b) {
  // After a desynchronisation the frame may answer an older command. A
  // command byte that differs is judged only once the checksum has been
  // read: a byte damaged on the line is a bad frame, which is fetched again
  // under the same number, while a sound frame for another command makes
  // the repetition a new frame. Judged at once, a damaged byte would have
  // the device execute the command a second time.
  commandDiffers_ = commandCode_ <= 0xFF && b != commandCode_ && !desynchronised_;
  state_ = len_ == 3 ? State::kCrcLow : State::kData;
  return Step::kMore;
}

TAltReceiver::Step TAltReceiver::CheckFrame() {
  if (crc_ != Crc16(crcBuffer_)) return Fail(kLowBadAnswer, "Receiving CRC error");
  if (commandDiffers_) {
    // Another command's data are no answer to this one.
    answer_.clear();
    anotherCommand_ = true;
    return Fail(kLowBadAnswer, "UnEqual CMD");
  }
  if (commandCode_ > 0xFF) {
    // The sub-command byte of a fiscal storage command opens the data.
    if (answer_.empty() || answer_[0] != static_cast<uint8_t>(commandCode_)) {
      anotherCommand_ = !desynchronised_;
      return Fail(kLowBadAnswer, "UnEqual CMDExt");
    }
    answer_.erase(answer_.begin());
  }
  code_ = 0;
  text_.clear();
  return Step::kDone;
}

Bytes TAltFraming::BuildFrame(uint32_t code, uint16_t sequence, const Bytes& payload) {
  Bytes body;  // LEN up to the end of the payload, unstuffed
  if (code == 0) {
    AppendLE(body, 0, 2);
  } else {
    const Bytes command = CommandBytes(code);
    const size_t len = 2 + command.size() + payload.size();
    Check(len < 0xFFFF, Format("Alternative protocol frame too long: LEN %zu", len),
          "Tessan.drv/uLowLvl");
    AppendLE(body, len, 2);
    AppendLE(body, sequence, 2);
    body.insert(body.end(), command.begin(), command.end());
    body.insert(body.end(), payload.begin(), payload.end());
  }
  AppendLE(body, Crc16(body), 2);

  Bytes frame;
  frame.reserve(1 + body.size() + body.size() / 8);
  frame.push_back(kAltStart);
  for (uint8_t b : body)
    AppendStuffed(frame, b);
  return frame;
}

TAltFraming::TAltFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
                         FrameTrace& trace)
    : TFraming(transport, log, clock, trace) {}

bool TAltFraming::SendFrame(uint32_t code, const Bytes& payload, TUFRresult& result) {
  // A new command takes the next number (65535 is followed by 0); a repeated
  // one goes out under its number again, so that a device which executed it
  // but whose answer was lost answers again without executing it twice.
  if (!frameSent_) ++sequence_;
  frameSent_ = true;
  const Bytes frame = BuildFrame(code, sequence_, payload);
  if (!Send(frame)) {
    result.Set(kLowSendError, "sending " + HexDump(frame));
    return false;
  }
  Bytes body = CommandBytes(code);
  body.insert(body.end(), payload.begin(), payload.end());
  trace_.Frame({FrameSide::kSent, true, sequence_, body, frame, FrameVerdict::kOk});
  result.Clear();
  return true;
}

bool TAltFraming::ReadFrame(TAltReceiver& receiver, TAltReceiver::Step& step) {
  for (;;) {
    uint8_t byte = 0;
    const bool first = receiver.Raw().empty();
    // The start byte comes once the device has its answer; the length then
    // follows at once, and from it the rest of the frame.
    if (first) Expect(3, platform::Arrival::kAfterPause);
    const TAltReceiver::State before = receiver.CurrentState();
    if (!Receive(byte, first ? kFirstByteTimeoutMs : kNextByteTimeoutMs)) return false;
    step = receiver.Feed(byte);
    if (step != TAltReceiver::Step::kMore) return true;
    if (before == TAltReceiver::State::kLenHigh && receiver.CurrentState() != before) {
      Expect(receiver.Remaining(), platform::Arrival::kFollowing);
    }
  }
}

bool TAltFraming::RecvAnswer(uint32_t code, Bytes& answer, TUFRresult& result) {
  answer.clear();
  TAltReceiver receiver(code, sequence_);
  bool ok = false;
  FrameVerdict verdict = FrameVerdict::kBroken;
  TAltReceiver::Step step = TAltReceiver::Step::kMore;
  const bool ended = ReadFrame(receiver, step);
  answer = receiver.Answer();
  if (!ended) {
    result.Set(kLowAnswerTimeout, "");
  } else if (step == TAltReceiver::Step::kFailed) {
    result.Set(receiver.Code(), receiver.Text());
    verdict = receiver.Text() == "Receiving CRC error" ? FrameVerdict::kBadChecksum
              : receiver.AnswersAnotherCommand()       ? FrameVerdict::kOther
                                                       : FrameVerdict::kBroken;
    // The device keeps its last answer under our number, and that answer
    // is for another command: repeating under the same number would only
    // fetch it again, so the repetition is a new frame.
    if (receiver.AnswersAnotherCommand()) frameSent_ = false;
  } else if (receiver.Desynchronised()) {
    // The frame is sound but answers another exchange: take the device's
    // number so that the repeated attempt is in step.
    sequence_ = receiver.Sequence();
    frameSent_ = false;  // the repetition is a new frame after the device's
    result.Set(kLowBadAnswer, "Synchronization occurred");
    verdict = FrameVerdict::kOther;
  } else {
    result.Clear();
    verdict = FrameVerdict::kOk;
    ok = true;
  }
  Bytes body = CommandBytes(code);
  body.insert(body.end(), answer.begin(), answer.end());
  trace_.Frame({FrameSide::kReceived, true, sequence_, body, receiver.Raw(), verdict});
  return ok;
}

bool TAltFraming::Exchange(uint32_t code, const Bytes& payload, Bytes& answer, TUFRresult& result) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      if (SendFrame(code, payload, result) && RecvAnswer(code, answer, result)) return true;
    } catch (const std::exception& e) {
      result.Set(kInternalException, e.what(), "SendRecv");
    }
    log_.Write(kLogWarning, result.FullText());
  }
  return false;
}

}  // namespace tessan
