// The old framing: frames STX, LEN, command bytes, payload, LRC (XOR of LEN,
// command bytes and payload), each wrapped in an ENQ/ACK/NAK handshake. The
// device answers ENQ with NAK when idle and with ACK when an answer is on
// its way; every answer frame is acknowledged with ACK or refused with NAK.
#pragma once

#include <cstdint>

#include "Tessan.drv/link/Framing.h"

namespace tessan {

// The answer frame after the handshake's ACK, taken in one raw byte at a
// time: STX, LEN, then LEN bytes and the LRC. It tells how long the next
// byte may take: the first may wait as long as the command needs, every
// later one a byte time.
class TOldReceiver {
 public:
  enum class State { kWaitStx, kLen, kBody };
  enum class Step { kMore, kNotStx, kDone };

  static constexpr int kByteTimeoutMs = 150;

  explicit TOldReceiver(int answerTimeoutMs) : answerTimeoutMs_(answerTimeoutMs) {}

  Step Feed(uint8_t byte);
  State CurrentState() const { return state_; }
  int NextTimeoutMs() const {
    return state_ == State::kWaitStx ? answerTimeoutMs_ : kByteTimeoutMs;
  }

  // Once LEN is read: the bytes of the frame still to come.
  size_t Remaining() const {
    return state_ == State::kBody ? static_cast<size_t>(frame_[1]) + 3 - frame_.size() : 0;
  }

  // After kDone: the whole frame, and its body (command bytes, error code,
  // data) without STX, LEN and LRC.
  const Bytes& Frame() const { return frame_; }
  ByteSpan Body() const;
  bool ChecksumOk() const;

 private:
  int answerTimeoutMs_;
  State state_ = State::kWaitStx;
  Bytes frame_;
};

class TOldFraming final : public TFraming {
 public:
  // What one handshake attempt came to.
  enum Outcome : int {
    kSendFailed = 0,
    kNoAnswer = 1,    // nothing after our bytes
    kBadAnswer = 2,   // neither ACK nor NAK
    kNak = 3,         // NAK: the device is idle / refused the frame
    kAckTimeout = 4,  // ACK, then no (complete) answer frame
    kAckTrash = 5,    // ACK, then no STX, a bad LRC or an answer to another command
    kSuccess = 6,     // an answer frame, acknowledged
    // After a frame without its ACK: the device answers ENQ with NAK, so it
    // holds no answer and did not take the frame; it may be sent again.
    kNotTaken = 7,
  };

  // The answer timeout of the commands that do not say otherwise in the
  // command table: the device may print before answering.
  static constexpr int kAnswerTimeoutMs = 45000;
  static constexpr int kHandshakeTimeoutMs = 330;
  static constexpr int kByteTimeoutMs = TOldReceiver::kByteTimeoutMs;
  static constexpr int kRecoveryPauseMs = 200;
  static constexpr int kDrainLimit = 1000;
  static constexpr int kProbeTries = 10;
  static constexpr int kCommandTries = 5;
  static constexpr int kRecoveryTries = 10;
  // LEN is one byte, and the device takes frames of at most 254 bytes.
  static constexpr size_t kMaxLen = 251;

  // `tcp`: a TCP gateway may put a byte of its own before the handshake byte.
  TOldFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
              FrameTrace& trace, bool tcp);

  // STX, LEN, command bytes, payload, LRC. LEN is cut to a byte.
  static Bytes BuildFrame(uint32_t code, const Bytes& payload);

  // The whole exchange of one command with its retries (SendRecvTriesOld).
  bool Exchange(uint32_t code, const Bytes& payload, Bytes& answer, TUFRresult& result) override;
  // The retry procedure in three phases: probe the device until it is idle,
  // send the command, recover a lost answer. A frame the device may have
  // taken is never sent again: the device is asked with ENQ, and only its
  // NAK to a frame it never acknowledged lets the frame go out again.
  Outcome SndRcv(const Bytes& frame, int timeoutMs, TUFRresult& result);
  // A new command: its frame has not gone out yet.
  void NewCommand() override {
    unanswered_.clear();
    unansweredTaken_ = false;
  }
  // One attempt: send, handshake, read and check an answer frame.
  Outcome SendRecvOnce(const Bytes& bytes, bool checkCommand, int timeoutMs, TUFRresult& result);
  // Discards what the device is still sending (at most kDrainLimit bytes).
  void Drain(TUFRresult& result);

  // The command whose answers SendRecvOnce checks, and the answer it keeps.
  void SetCommand(uint32_t code) { code_ = code; }
  const Bytes& Answer() const { return answer_; }

 private:
  // The steps of one attempt: our bytes and the device's handshake byte;
  // the answer frame; its checks, acknowledgement and the answer kept.
  Outcome Handshake(const Bytes& bytes, TUFRresult& result);
  Outcome ReceiveFrame(TOldReceiver& receiver, bool checkCommand, bool& acknowledged,
                       TUFRresult& result);
  Outcome Accept(const TOldReceiver& receiver, bool checkCommand, bool acknowledged,
                 TUFRresult& result);
  bool SendFrameOrByte(const Bytes& bytes, TUFRresult& result);
  bool SendByte(uint8_t byte, TUFRresult& result) { return SendFrameOrByte(Bytes{byte}, result); }
  // A single handshake byte, told to the trace.
  bool RecvHandshake(uint8_t& byte, int timeoutMs, TUFRresult& result);
  bool Timeout(const char* text, TUFRresult& result);
  // Probes with ENQ until the device is idle; while recovering, an answer
  // to this command found on the way ends it (kSuccess).
  Outcome Probe(bool recovering, bool& idle, TUFRresult& result);
  // Fetches the answer to a frame sent without a good handshake; `taken`
  // when the device acknowledged it, set when it says ACK to an ENQ.
  Outcome Recover(bool& taken, TUFRresult& result);

  bool tcp_;
  uint32_t code_ = 0;
  Bytes answer_;
  // The previous answer frame was acknowledged with an ACK.
  bool lastAnswerAcknowledged_ = false;
  // The last answer frame read echoed the current command.
  bool answerForCommand_ = false;
  // This command's frame, once it went out without its answer coming back,
  // and whether the device acknowledged it.
  Bytes unanswered_;
  bool unansweredTaken_ = false;
};

}  // namespace tessan
