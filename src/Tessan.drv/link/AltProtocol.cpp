#include "Tessan.drv/link/AltProtocol.h"

#include "Tessan.drv/decoder/PacketDecoder.h"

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
  if (state_ != State::kWaitStart && state_ != State::kCrcLow && state_ != State::kCrcHigh) {
    crcBuffer_.push_back(b);
  }
  switch (state_) {
    case State::kWaitStart:
      if (b == kAltStart) {
        state_ = State::kLenLow;
        return Step::kMore;
      }
      code_ = kLowBadAnswer;
      text_ = "Waiting STX, but receiving h" + HexU(b, 2);
      if (++trash_ >= kMaxTrashBeforeStart) return Step::kFailed;
      return Step::kMore;
    case State::kLenLow:
      len_ = b;
      state_ = State::kLenHigh;
      return Step::kMore;
    case State::kLenHigh:
      len_ = static_cast<uint16_t>(len_ | (b << 8));
      if (len_ == 1) return Fail(kLowBadAnswer, "Invalid LEN value = 1");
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
      // After a desynchronisation the frame may answer an older command.
      if (commandCode_ <= 0xFF && b != commandCode_ && !desynchronised_) {
        anotherCommand_ = true;
        return Fail(kLowBadAnswer, "UnEqual CMD");
      }
      state_ = len_ == 3 ? State::kCrcLow : State::kData;
      return Step::kMore;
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
      if (crc_ != Crc16(crcBuffer_)) return Fail(kLowBadAnswer, "Receiving CRC error");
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
  return Fail(kLowInternalError, "Invalid internal RecvAnswer() state");
}

Bytes TAltProtocol::BuildFrame(uint32_t code, uint16_t sequence, const Bytes& payload) {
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

bool TAltProtocol::SendFrame(const Bytes& payload, TUFRresult& result) {
  // A new command takes the next number (65535 is followed by 0); a repeated
  // one goes out under its number again, so that a device which executed it
  // but whose answer was lost answers again without executing it twice.
  if (!link_.altFrameSent_) ++link_.sequence_;
  link_.altFrameSent_ = true;
  const Bytes frame = BuildFrame(link_.commandCode_, link_.sequence_, payload);
  if (!link_.SendData(frame)) {
    result.Set(kLowSendError, "sending " + HexDump(frame));
    return false;
  }
  TLog& log = link_.log_;
  log.Write(kLogSerial, Format("Send(%d) <= %s", link_.sequence_, HexDump(frame).c_str()));
  // The frame's meaning on a line of its own, as the old protocol shows it.
  if (log.Level() >= kLogSerial) {
    Bytes body = CommandBytes(link_.commandCode_);
    body.insert(body.end(), payload.begin(), payload.end());
    log.Write(kLogSerial, Format("Send(%d) %s", link_.sequence_,
                                 DecodeRequestBody(body, log.Level() >= kLogTalk).c_str()));
  }
  result.Clear();
  return true;
}

bool TAltProtocol::RecvAnswer(TUFRresult& result) {
  link_.answer_.clear();
  TAltReceiver receiver(link_.commandCode_, link_.sequence_);
  bool ok = false;
  for (;;) {
    uint8_t byte = 0;
    const int timeout = receiver.Raw().empty() ? kFirstByteTimeoutMs : kNextByteTimeoutMs;
    if (!link_.RecvChar(byte, timeout)) {
      link_.answer_ = receiver.Answer();
      result.Set(kLowAnswerTimeout, "");
      break;
    }
    const TAltReceiver::Step step = receiver.Feed(byte);
    if (step == TAltReceiver::Step::kMore) continue;
    link_.answer_ = receiver.Answer();
    if (step == TAltReceiver::Step::kFailed) {
      result.Set(receiver.Code(), receiver.Text());
      // The device keeps its last answer under our number, and that answer
      // is for another command: repeating under the same number would only
      // fetch it again, so the repetition is a new frame.
      if (receiver.AnswersAnotherCommand()) link_.altFrameSent_ = false;
    } else if (receiver.Desynchronised()) {
      // The frame is sound but answers another exchange: take the device's
      // number so that the repeated attempt is in step.
      link_.sequence_ = receiver.Sequence();
      link_.altFrameSent_ = false;  // the repetition is a new frame after the device's
      result.Set(kLowBadAnswer, "Synchronization occurred");
    } else {
      result.Clear();
      ok = true;
    }
    break;
  }
  TLog& log = link_.log_;
  log.Write(ok ? kLogSerial : kLogWarning,
            Format("Recv(%d) => %s", link_.sequence_, HexDump(receiver.Raw()).c_str()));
  if (ok && log.Level() >= kLogSerial) {
    Bytes body = CommandBytes(link_.commandCode_);
    body.insert(body.end(), link_.answer_.begin(), link_.answer_.end());
    log.Write(kLogSerial, Format("Recv(%d) %s", link_.sequence_,
                                 DecodeAnswerBody(body, log.Level() >= kLogTalk).c_str()));
  }
  return ok;
}

bool TAltProtocol::SendRecv(const Bytes& payload, TUFRresult& result) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      if (SendFrame(payload, result) && RecvAnswer(result)) return true;
    } catch (const std::exception& e) {
      result.Set(kInternalException, e.what(), "SendRecv");
    }
    link_.log_.Write(kLogWarning, result.FullText());
  }
  return false;
}

}  // namespace tessan
