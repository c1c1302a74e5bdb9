#include "Tessan.drv/link/OldFraming.h"

#include <algorithm>
#include <exception>

#include "Tessan.drv/command/CommandTable.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

constexpr const char* kPlace = "TLowLvl.SendRecvTriesOld";

}  // namespace

TOldReceiver::Step TOldReceiver::Feed(uint8_t byte) {
  switch (state_) {
    case State::kWaitStx:
      if (byte != kSTX) return Step::kNotStx;
      frame_.assign(1, byte);
      state_ = State::kLen;
      return Step::kMore;
    case State::kLen:
      frame_.push_back(byte);
      state_ = State::kBody;
      return Step::kMore;
    case State::kBody:
      frame_.push_back(byte);
      // STX, LEN, LEN bytes, LRC.
      return frame_.size() == static_cast<size_t>(frame_[1]) + 3 ? Step::kDone : Step::kMore;
  }
  return Step::kMore;
}

ByteSpan TOldReceiver::Body() const {
  return frame_.size() < 3 ? ByteSpan() : ByteSpan(frame_).subspan(2, frame_.size() - 3);
}

bool TOldReceiver::ChecksumOk() const {
  return CheckOldFrame(frame_) == OldFrameFault::kNone;
}

TOldFraming::TOldFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
                         FrameTrace& trace, bool tcp)
    : TFraming(transport, log, clock, trace), tcp_(tcp) {}

Bytes TOldFraming::BuildFrame(uint32_t code, const Bytes& payload) {
  const Bytes command = CommandBytes(code);
  Bytes frame;
  frame.reserve(3 + command.size() + payload.size());
  frame.push_back(kSTX);
  frame.push_back(static_cast<uint8_t>(command.size() + payload.size()));
  frame.insert(frame.end(), command.begin(), command.end());
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(Lrc(frame.data() + 1, frame.size() - 1));
  return frame;
}

bool TOldFraming::Exchange(uint32_t code, const Bytes& payload, Bytes& answer, TUFRresult& result) {
  result.Clear();
  code_ = code;
  const Bytes frame = BuildFrame(code, payload);
  if (CommandBytes(code).size() + payload.size() > kMaxLen) {
    result.Set(kLogicError, Format("Превышение длины команды ФР (%s): %s",
                                   CommandIdentifier(code).c_str(), HexDump(frame).c_str()));
    log_.Write(kLogWarning, result.Message());
    return false;
  }

  // How long the answer may take is the command's own (its row of the table).
  const Outcome outcome = SndRcv(frame, static_cast<int>(AnswerTimeoutMsOf(code)), result);
  answer = answer_;
  switch (outcome) {
    case kSendFailed:
      result.Set(kPortOpenError, "Send error", kPlace);
      return false;
    case kNoAnswer:
      result.Set(kLowAnswerTimeout, "NOANSW", kPlace);
      return false;
    case kBadAnswer:
      result.Set(kLowBadAnswer, "BADANSW", kPlace);
      return false;
    case kNak:
    case kNotTaken:
      result.Set(kLowSendError, "NAK", kPlace);
      return false;
    case kAckTimeout:
      result.Set(kLowAnswerTimeout, "ACKTO", kPlace);
      return false;
    case kAckTrash:
      result.Set(kLowBadAnswer, "ACKTRASH", kPlace);
      return false;
    case kSuccess:
      result.Clear();
      return true;
  }
  return false;
}

TOldFraming::Outcome TOldFraming::SndRcv(const Bytes& frame, int timeoutMs, TUFRresult& result) {
  // The same frame again within one command means the link gave up on it
  // and reconnected: the printer may have taken it, and then holds its
  // answer, which the probe below fetches instead of sending it twice.
  const bool recovering = !unanswered_.empty() && unanswered_ == frame;
  // The answer it holds was never acknowledged: it must be read whole, not
  // cut short by the early ACK that stops a device repeating an old one.
  if (recovering) lastAnswerAcknowledged_ = false;
  bool idle = false;
  Outcome last = Probe(recovering, idle, result);
  if (last == kSendFailed || (recovering && last == kSuccess && answerForCommand_)) {
    if (last == kSuccess) unanswered_.clear();
    return last;
  }
  if (!idle) return last == kSuccess ? kNak : last;
  if (recovering && unansweredTaken_) {
    // It acknowledged the frame, yet holds no answer: whether it carried
    // the command out is not known, and it is not sent twice.
    log_.Write(kLogWarning, "SndRcv the device took the command and holds no answer");
    return kNoAnswer;
  }

  for (int i = 0; i < kCommandTries; ++i) {
    unanswered_ = frame;
    unansweredTaken_ = false;
    last = SendRecvOnce(frame, true, timeoutMs, result);
    bool taken = false;
    switch (last) {
      case kSendFailed:
      case kNotTaken:  // only an ENQ is answered so
        return last;
      case kSuccess:
        unanswered_.clear();
        return last;
      case kNak:
        // Refused unread: sending it again is safe.
        unanswered_.clear();
        Drain(result);
        log_.Write(kLogWarning, "SndRcv NAK. send cmd repeated");
        continue;
      case kNoAnswer:
        log_.Write(kLogWarning, "SndRcv NOANSW. asking with ENQ");
        break;
      case kBadAnswer:
        log_.Write(kLogWarning, "SndRcv BADANSW. asking with ENQ");
        break;
      case kAckTimeout:
        log_.Write(kLogWarning, "SndRcv ACKTO");
        taken = true;
        break;
      case kAckTrash:
        log_.Write(kLogWarning, "SndRcv ACKTRASH");
        taken = true;
        break;
    }
    // Without its ACK the printer may still have the frame: a lost or
    // garbled ACK, or the answer's STX in its place. It is asked, never
    // sent the frame blindly again.
    last = Recover(taken, result);
    unansweredTaken_ = taken;
    if (last != kNotTaken) {
      if (last == kSuccess) unanswered_.clear();
      return last;
    }
    unanswered_.clear();
    log_.Write(kLogWarning, "SndRcv the device holds no answer. send cmd repeated");
  }
  return last == kNotTaken ? kNak : last;
}

TOldFraming::Outcome TOldFraming::Probe(bool recovering, bool& idle, TUFRresult& result) {
  const Bytes enq{kENQ};
  // Probe until the device says it is idle (NAK). An ACK means it still
  // holds an answer, which is read and acknowledged on the way.
  Outcome last = kNoAnswer;
  idle = false;
  for (int i = 0; i < kProbeTries && !idle; ++i) {
    try {
      last = SendRecvOnce(enq, false, kHandshakeTimeoutMs, result);
    } catch (const std::exception& e) {
      result.Set(kInternalException, std::string("RecvStrLog Unprocessed exception \"") + e.what() +
                                         "\", low error:" + TransportError());
      last = kNoAnswer;
      continue;
    }
    if (last == kSendFailed) return last;
    if (recovering && last == kSuccess && answerForCommand_) return last;
    idle = last == kNak;
  }
  return last;
}

TOldFraming::Outcome TOldFraming::Recover(bool& taken, TUFRresult& result) {
  const Bytes enq{kENQ};
  // NAK asks the device to repeat an answer on its way, ENQ fetches one it
  // holds. A device that answers ENQ with NAK holds none: when it never
  // acknowledged the frame either, it did not take it.
  Outcome last = kNoAnswer;
  for (int i = 0; i < kRecoveryTries; ++i) {
    if (taken || i > 0) {
      if (!SendByte(kNAK, result)) return kSendFailed;
      clock_.SleepMs(kRecoveryPauseMs);
    }
    last = SendRecvOnce(enq, true, kHandshakeTimeoutMs, result);
    switch (last) {
      case kSendFailed:
      case kSuccess:
        return last;
      case kNak:
        if (!taken) return kNotTaken;
        break;
      case kAckTimeout:
      case kAckTrash:
        taken = true;  // the device said ACK: it has the command
        break;
      case kNoAnswer:
      case kBadAnswer:
      case kNotTaken:
        break;
    }
  }
  return kNoAnswer;
}

bool TOldFraming::Timeout(const char* text, TUFRresult& result) {
  result.Set(kLowAnswerTimeout, text);
  log_.Write(kLogWarning, result.Message());
  return false;
}

TOldFraming::Outcome TOldFraming::SendRecvOnce(const Bytes& bytes, bool checkCommand, int timeoutMs,
                                               TUFRresult& result) {
  if (const Outcome handshake = Handshake(bytes, result); handshake != kSuccess) return handshake;
  // The device has taken our bytes; the answer frame may take as long as
  // the command needs, each of its later bytes a byte time.
  TOldReceiver receiver(timeoutMs);
  bool acknowledged = false;
  if (const Outcome frame = ReceiveFrame(receiver, checkCommand, acknowledged, result);
      frame != kSuccess) {
    return frame;
  }
  return Accept(receiver, checkCommand, acknowledged, result);
}

TOldFraming::Outcome TOldFraming::Handshake(const Bytes& bytes, TUFRresult& result) {
  if (!SendFrameOrByte(bytes, result)) return kSendFailed;
  uint8_t byte = 0;
  if (!RecvHandshake(byte, kHandshakeTimeoutMs, result)) return kNoAnswer;
  if (tcp_ && byte != kACK && byte != kNAK) {
    if (!RecvHandshake(byte, kHandshakeTimeoutMs, result)) return kNoAnswer;
  }
  if (byte == kNAK) return kNak;
  if (byte != kACK) {
    Drain(result);
    return kBadAnswer;
  }
  return kSuccess;
}

TOldFraming::Outcome TOldFraming::ReceiveFrame(TOldReceiver& receiver, bool checkCommand,
                                               bool& acknowledged, TUFRresult& result) {
  for (TOldReceiver::Step step = TOldReceiver::Step::kMore; step != TOldReceiver::Step::kDone;) {
    const TOldReceiver::State before = receiver.CurrentState();
    // STX comes once the device has its answer and LEN follows at once;
    // from LEN on, the rest of the frame does.
    if (before == TOldReceiver::State::kWaitStx) Expect(2, platform::Arrival::kAfterPause);
    uint8_t byte = 0;
    if (!Receive(byte, receiver.NextTimeoutMs())) {
      Timeout(
          before == TOldReceiver::State::kBody ? "RecvStr  timeout" : "RecvChar timeout or error",
          result);
      return kAckTimeout;
    }
    step = receiver.Feed(byte);
    if (before == TOldReceiver::State::kLen) {
      Expect(receiver.Remaining(), platform::Arrival::kFollowing);
    }
    if (step == TOldReceiver::Step::kNotStx) {
      trace_.HandshakeByte(FrameSide::kReceived, byte);
      Drain(result);
      return kAckTrash;
    }
    if (before == TOldReceiver::State::kWaitStx && !checkCommand && lastAnswerAcknowledged_) {
      // The device repeats an answer it already had our ACK for: acknowledge
      // at once so it stops repeating.
      if (!SendByte(kACK, result)) return kSendFailed;
      lastAnswerAcknowledged_ = false;
      acknowledged = true;
    }
  }
  return kSuccess;
}

TOldFraming::Outcome TOldFraming::Accept(const TOldReceiver& receiver, bool checkCommand,
                                         bool acknowledged, TUFRresult& result) {
  const ByteSpan body = receiver.Body();
  const Bytes& frame = receiver.Frame();
  answer_.assign(frame.begin() + 2, frame.end());  // with the LRC, until the frame is sound
  const bool checksumOk = receiver.ChecksumOk();
  const Bytes command = CommandBytes(code_);
  answerForCommand_ =
      body.size() >= command.size() && std::equal(command.begin(), command.end(), body.begin());
  const bool forThisCommand = !checkCommand || answerForCommand_;
  trace_.Frame({FrameSide::kReceived, false, 0, body, frame,
                !checksumOk      ? FrameVerdict::kBadChecksum
                : forThisCommand ? FrameVerdict::kOk
                                 : FrameVerdict::kOther});
  if (!checksumOk || !forThisCommand) {
    Drain(result);
    if (!SendByte(kNAK, result)) return kSendFailed;
    log_.Write(kLogWarning, !checksumOk ? "Received bad CRC" : "Response for other command");
    return kAckTrash;
  }
  if (!acknowledged) {
    if (!SendByte(kACK, result)) return kSendFailed;
    lastAnswerAcknowledged_ = true;
  }
  // The answer without the echoed command bytes: error code, then data.
  const size_t skip =
      std::min<size_t>(!body.empty() && body[0] == kLongCommandPrefix ? 2 : 1, body.size());
  answer_.assign(body.begin() + static_cast<std::ptrdiff_t>(skip), body.end());
  return kSuccess;
}

void TOldFraming::Drain(TUFRresult& result) {
  Bytes trash;
  for (int i = 0; i < kDrainLimit; ++i) {
    uint8_t byte = 0;
    if (!Receive(byte, kByteTimeoutMs)) {
      Timeout("RecvStr  timeout", result);
      return;
    }
    trash.push_back(byte);
  }
  trace_.Trash(trash);
}

bool TOldFraming::SendFrameOrByte(const Bytes& bytes, TUFRresult& result) {
  if (!Send(bytes)) {
    result.Set(kLowSendError, "sending " + HexDump(bytes));
    log_.Write(kLogWarning,
               Format("sending error (%s) %s", TransportError().c_str(), HexDump(bytes).c_str()));
    return false;
  }
  if (bytes.size() == 1) {
    trace_.HandshakeByte(FrameSide::kSent, bytes[0]);
  } else {
    trace_.Frame({FrameSide::kSent, false, 0, ByteSpan(bytes).subspan(2, bytes.size() - 3), bytes,
                  FrameVerdict::kOk});
  }
  return true;
}

bool TOldFraming::RecvHandshake(uint8_t& byte, int timeoutMs, TUFRresult& result) {
  if (!Receive(byte, timeoutMs)) return Timeout("RecvChar timeout or error", result);
  trace_.HandshakeByte(FrameSide::kReceived, byte);
  return true;
}

}  // namespace tessan
