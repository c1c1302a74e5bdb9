// The old protocol: frames STX, LEN, command bytes, payload, LRC (XOR of LEN,
// command bytes and payload), each wrapped in an ENQ/ACK/NAK handshake. The
// device answers ENQ with NAK when idle and with ACK when an answer is on
// its way; every answer frame is acknowledged with ACK or refused with NAK.
#pragma once

#include <cstdint>

#include "Tessan.drv/link/LowLvl.h"

namespace tessan {

class TOldProtocol {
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
  };

  static constexpr int kAnswerTimeoutMs = 45000;  // the device may print before answering
  static constexpr int kHandshakeTimeoutMs = 330;
  static constexpr int kByteTimeoutMs = 150;
  static constexpr int kRecoveryPauseMs = 200;
  static constexpr int kDrainLimit = 1000;
  static constexpr int kProbeTries = 10;
  static constexpr int kCommandTries = 5;
  static constexpr int kRecoveryTries = 10;
  // LEN is one byte, and the device takes frames of at most 254 bytes.
  static constexpr size_t kMaxLen = 251;

  explicit TOldProtocol(TLowLvl& link, bool isTcp = false) : link_(link), tcp_(isTcp) {}

  // STX, LEN, command bytes, payload, LRC. LEN is cut to a byte.
  static Bytes BuildFrame(uint32_t code, const Bytes& payload);

  // The whole exchange of one command with its retries; true when an answer
  // frame for the command arrived.
  bool SendRecvTriesOld(const Bytes& payload, bool isTcp, TUFRresult& result);
  // The retry procedure in three phases: probe the device until it is idle,
  // send the command, recover a lost answer.
  Outcome SndRcv(const Bytes& frame, int timeoutMs, TUFRresult& result);
  // One attempt: send, handshake, read and check an answer frame.
  Outcome SendRecvOnce(const Bytes& bytes, bool checkCommand, int timeoutMs, TUFRresult& result);
  // Discards what the device is still sending (at most kDrainLimit bytes).
  void Drain(TUFRresult& result);

 private:
  bool Send(const Bytes& bytes, TUFRresult& result);
  bool SendByte(uint8_t byte, TUFRresult& result) { return Send(Bytes{byte}, result); }
  // A single handshake byte, logged.
  bool RecvHandshake(uint8_t& byte, int timeoutMs, TUFRresult& result);
  void LogByte(bool sent, uint8_t byte);

  TLowLvl& link_;
  bool tcp_ = false;
};

}  // namespace tessan
