// The alternative framing: no handshake; a frame is
//   0x8F, LEN (2), sequence number (2), command bytes, payload, CRC-16 (2)
// with every byte after 0x8F stuffed (0x8F -> 9F 81, 0x9F -> 9F 83). LEN
// counts the sequence number, command bytes and payload; the CRC covers LEN
// up to the end of the payload. The device echoes the sequence number and
// the command in its answer; a different sequence number means both sides
// lost step, and the link takes the device's number.
#pragma once

#include <cstdint>
#include <string>

#include "Tessan.drv/link/Framing.h"

namespace tessan {

// The receiving side as an explicit state machine fed one raw byte at a time.
class TAltReceiver {
 public:
  enum class State {
    kWaitStart,
    kLenLow,
    kLenHigh,
    kSeqLow,
    kSeqHigh,
    kCommand,
    kData,
    kCrcLow,
    kCrcHigh,
  };
  enum class Step { kMore, kDone, kFailed };

  // Bytes other than the start byte tolerated before a frame begins; a
  // device that only ever sends trash must not keep the link forever.
  static constexpr int kMaxTrashBeforeStart = 1000;

  TAltReceiver(uint32_t commandCode, uint16_t linkSequence);

  Step Feed(uint8_t raw);
  State CurrentState() const { return state_; }
  // Once LEN is read: the frame's bytes still to come, before stuffing
  // (stuffing only adds).
  size_t Remaining() const { return remaining_; }

  // After kFailed: the result code and text.
  int32_t Code() const { return code_; }
  const std::string& Text() const { return text_; }
  // The answer without framing and command bytes: error code, then data.
  const Bytes& Answer() const { return answer_; }
  // Every raw byte fed, for the log.
  const Bytes& Raw() const { return raw_; }
  // The frame carried another sequence number than the link's.
  bool Desynchronised() const { return desynchronised_; }
  // After kFailed: the frame, under the link's number, answers another
  // command (UnEqual CMD or CMDExt).
  bool AnswersAnotherCommand() const { return anotherCommand_; }
  uint16_t Sequence() const { return sequence_; }

 private:
  Step Fail(int32_t code, std::string text);
  Step Consume(uint8_t b);
  // The states that do more than keep the byte: the start byte (after
  // bytes that are not one), the command byte, and the frame complete with
  // its CRC.
  Step ConsumeStart(uint8_t b);
  Step ConsumeCommand(uint8_t b);
  Step CheckFrame();

  uint32_t commandCode_;
  uint16_t linkSequence_;
  State state_ = State::kWaitStart;
  bool escaped_ = false;
  int trash_ = 0;
  uint16_t len_ = 0;
  size_t remaining_ = 0;
  uint16_t sequence_ = 0;
  uint16_t crc_ = 0;
  bool desynchronised_ = false;
  bool commandDiffers_ = false;  // the command byte is not the one sent
  bool anotherCommand_ = false;
  Bytes crcBuffer_;
  Bytes answer_;
  Bytes raw_;
  int32_t code_ = 0;
  std::string text_;
};

class TAltFraming final : public TFraming {
 public:
  static constexpr int kAttempts = 3;
  static constexpr int kFirstByteTimeoutMs = 2000;
  static constexpr int kNextByteTimeoutMs = 200;

  TAltFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
              FrameTrace& trace);

  // The frame on the wire for a command with a sequence number. Code 0 makes
  // the empty frame (LEN 0, CRC only).
  static Bytes BuildFrame(uint32_t code, uint16_t sequence, const Bytes& payload);

  void NewCommand() override { frameSent_ = false; }
  // Up to kAttempts of SendFrame then RecvAnswer.
  bool Exchange(uint32_t code, const Bytes& payload, Bytes& answer, TUFRresult& result) override;
  uint16_t SequenceNumber() const override { return sequence_; }

 private:
  // Sends the frame: under the next sequence number for a new command, under
  // the same one when the command is repeated after a lost or corrupted
  // answer, under the next again when the answer was for another command.
  bool SendFrame(uint32_t code, const Bytes& payload, TUFRresult& result);
  // Reads and checks the answer frame into `answer`.
  bool RecvAnswer(uint32_t code, Bytes& answer, TUFRresult& result);
  // Feeds the receiver until it has a frame or fails (`step`); false when
  // the line fell silent first.
  bool ReadFrame(TAltReceiver& receiver, TAltReceiver::Step& step);

  uint16_t sequence_ = 0;
  // The current command already went out under the current sequence number,
  // so a repetition keeps that number and the device answers from its stored
  // answer instead of executing it twice.
  bool frameSent_ = false;
};

}  // namespace tessan
