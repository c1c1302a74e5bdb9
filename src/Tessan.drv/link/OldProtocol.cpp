/*
 * Carries one command to the device over the old ENQ/ACK/NAK protocol through the shared TLowLvl
 * link, whose command code, answer buffer, log, clock and acknowledgement flag it reads and
 * writes. SendRecvTriesOld checks the length, builds the frame and turns the outcome of SndRcv
 * into a result code. SndRcv probes with ENQ until the device is idle, sends the frame up to
 * kCommandTries times, then tries to fetch a lost answer. Every attempt goes through SendRecvOnce,
 * which sends, reads the handshake byte, reads and checks an answer frame and acknowledges it; on
 * success link_.answer_ holds the error code and data without the echoed command bytes.
 */
#include "Tessan.drv/link/OldProtocol.h"

#include <algorithm>
#include <exception>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/decoder/PacketDecoder.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

constexpr const char* kPlace = "TLowLvl.SendRecvTriesOld";

}  // namespace

// LEN counts the command bytes and payload but not STX, LEN or LRC, and the LRC is taken from LEN
// onward: one command byte 0x11 with an empty payload gives STX, 0x01, 0x11 and the LRC over 0x01
// and 0x11.
Bytes TOldProtocol::BuildFrame(uint32_t code, const Bytes& payload) {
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

// The isTcp argument replaces the constructor's value for this and later calls. The command code
// is read from the link, so it must be set there first. Only kSuccess returns true; every other
// outcome sets a low-level code tagged with kPlace.
bool TOldProtocol::SendRecvTriesOld(const Bytes& payload, bool isTcp, TUFRresult& result) {
  tcp_ = isTcp;
  result.Clear();
  const uint32_t code = link_.commandCode_;
  const Bytes frame = BuildFrame(code, payload);
  // The frame is built first so that the rejection can show it. The limit applies to LEN: 1
  // command byte and 250 payload bytes pass, but 251 payload bytes do not.
  if (CommandBytes(code).size() + payload.size() > kMaxLen) {
    result.Set(kLogicError, Format("Превышение длины команды ФР (%s): %s",
                                   CommandIdentifier(code).c_str(), HexDump(frame).c_str()));
    link_.log_.Write(kLogWarning, result.Message());
    return false;
  }

  // Every command waits up to kAnswerTimeoutMs for its answer frame, whatever the command is.
  switch (SndRcv(frame, kAnswerTimeoutMs, result)) {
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

TOldProtocol::Outcome TOldProtocol::SndRcv(const Bytes& frame, int timeoutMs, TUFRresult& result) {
  TLog& log = link_.log_;
  const Bytes enq{kENQ};

  // Probe until the device says it is idle (NAK). An ACK means it still
  // holds an answer, which is read and acknowledged on the way.
  Outcome last = kNoAnswer;
  bool idle = false;
  // Each ENQ is a full attempt without the command check, so an answer the device still holds is
  // read, acknowledged and dropped. An exception from one attempt counts as no answer, and the
  // loop goes on.
  for (int i = 0; i < kProbeTries && !idle; ++i) {
    try {
      last = SendRecvOnce(enq, false, kHandshakeTimeoutMs, result);
    } catch (const std::exception& e) {
      result.Set(kInternalException, std::string("RecvStrLog Unprocessed exception \"") + e.what() +
                                         "\", low error:" + link_.GetLastErrorText());
      last = kNoAnswer;
      continue;
    }
    if (last == kSendFailed) return kSendFailed;
    idle = last == kNak;
  }
  // Ten probes without a NAK fail the command: a device that kept handing over answers (last
  // kSuccess) is reported as kNak, and any other last outcome is returned as it is.
  if (!idle) return last == kSuccess ? kNak : last;

  // Send the command. Without an ACK the command did not arrive and is sent
  // again; after an ACK it arrived, so only its answer is fetched again.
  bool recover = false;
  // NoAnswer, BadAnswer and NAK send the frame again. ACKTO and ACKTRASH mean the device
  // acknowledged the frame, so the loop stops and recovery begins.
  for (int i = 0; i < kCommandTries && !recover; ++i) {
    last = SendRecvOnce(frame, true, timeoutMs, result);
    switch (last) {
      case kSendFailed:
      case kSuccess:
        return last;
      case kNoAnswer:
        log.Write(kLogWarning, "SndRcv NOANSW. send cmd repeated");
        break;
      case kBadAnswer:
        log.Write(kLogWarning, "SndRcv BADANSW. send cmd repeated");
        break;
      case kNak:
        Drain(result);
        log.Write(kLogWarning, "SndRcv NAK. send cmd repeated");
        break;
      case kAckTimeout:
        log.Write(kLogWarning, "SndRcv ACKTO");
        recover = true;
        break;
      case kAckTrash:
        log.Write(kLogWarning, "SndRcv ACKTRASH");
        recover = true;
        break;
    }
  }
  // After five tries that all ended without an ACK, a last NAK fails the command, while a last
  // NoAnswer or BadAnswer still goes on to recovery.
  if (!recover && last == kNak) return kNak;

  // Recover the answer: NAK asks the device to repeat it, ENQ fetches it.
  for (int i = 0; i < kRecoveryTries; ++i) {
    // Each recovery round sends NAK, pauses kRecoveryPauseMs, then sends ENQ with the command
    // check, so only an answer that echoes this command counts. After kRecoveryTries rounds the
    // result is kNoAnswer.
    if (!SendByte(kNAK, result)) return kSendFailed;
    link_.clock_.SleepMs(kRecoveryPauseMs);
    last = SendRecvOnce(enq, true, kHandshakeTimeoutMs, result);
    if (last == kSendFailed || last == kSuccess) return last;
  }
  return kNoAnswer;
}

TOldProtocol::Outcome TOldProtocol::SendRecvOnce(const Bytes& bytes, bool checkCommand,
                                                 int timeoutMs, TUFRresult& result) {
  TLog& log = link_.log_;
  if (!Send(bytes, result)) return kSendFailed;

  uint8_t byte = 0;
  if (!RecvHandshake(byte, kHandshakeTimeoutMs, result)) return kNoAnswer;
  // Over TCP, one foreign byte before the handshake byte is skipped by reading a second byte; if
  // that one is not ACK or NAK either, it is a bad answer.
  if (tcp_ && byte != kACK && byte != kNAK) {
    if (!RecvHandshake(byte, kHandshakeTimeoutMs, result)) return kNoAnswer;
  }
  if (byte == kNAK) return kNak;
  if (byte != kACK) {
    Drain(result);
    return kBadAnswer;
  }

  // The device has taken our bytes; the answer frame may take as long as
  // the command needs.
  if (!link_.RecvChar(byte, timeoutMs)) {
    result.Set(kLowAnswerTimeout, "RecvChar timeout or error");
    log.Write(kLogWarning, result.Message());
    return kAckTimeout;
  }
  // Anything but STX after the ACK is logged as a handshake byte, and the rest is drained.
  if (byte != kSTX) {
    LogByte(false, byte);
    Drain(result);
    return kAckTrash;
  }

  bool acknowledged = false;
  // Clearing the flag means only the first repeat after our ACK is acknowledged early, and
  // acknowledged keeps a second ACK from being sent below.
  if (!checkCommand && link_.lastAnswerAcknowledged_) {
    // The device repeats an answer it already had our ACK for: acknowledge
    // at once so it stops repeating.
    if (!SendByte(kACK, result)) return kSendFailed;
    link_.lastAnswerAcknowledged_ = false;
    acknowledged = true;
  }

  uint8_t len = 0;
  if (!link_.RecvChar(len, kByteTimeoutMs)) {
    result.Set(kLowAnswerTimeout, "RecvChar timeout or error");
    log.Write(kLogWarning, result.Message());
    return kAckTimeout;
  }
  Bytes body;  // command bytes, error code, data, then the LRC
  body.reserve(static_cast<size_t>(len) + 1);
  // This reads the LEN bytes and then the LRC, len+1 bytes in all, each within kByteTimeoutMs;
  // with LEN 0 the LRC is still read.
  for (int i = 0; i <= len; ++i) {
    if (!link_.RecvChar(byte, kByteTimeoutMs)) {
      result.Set(kLowAnswerTimeout, "RecvStr  timeout");
      log.Write(kLogWarning, result.Message());
      return kAckTimeout;
    }
    body.push_back(byte);
  }
  // The body is kept raw with its LRC until the checks pass, so a failed attempt leaves this frame
  // in the link.
  link_.answer_ = body;

  Bytes frame;
  frame.reserve(body.size() + 2);
  frame.push_back(kSTX);
  frame.push_back(len);
  for (uint8_t b : body)
    frame.push_back(b);
  // The frame is rebuilt only for logging, and the decoding and hex detail grow with the log
  // level.
  const int level = log.Level();
  if (level >= kLogSerial) {
    log.Write(kLogSerial, "Recv " + DecodeAnswerFrame(frame, level >= kLogTalk) +
                              " <= " + HexDump(frame, level >= kLogPhysic));
  }

  // The LRC is the XOR of LEN and the body, so the XOR over the body with its LRC equals LEN when
  // the frame is sound: LEN 0x02, body 0x11 0x00 and LRC 0x13 give 0x11^0x00^0x13 = 0x02.
  if (Lrc(body) != len) {
    Drain(result);
    if (!SendByte(kNAK, result)) return kSendFailed;
    log.Write(kLogWarning, "Received bad CRC");
    return kAckTrash;
  }
  body.pop_back();  // the LRC

  // Only attempts with the command check need the answer to start with the current command's
  // bytes; any other answer is refused with NAK.
  if (checkCommand) {
    const Bytes command = CommandBytes(link_.commandCode_);
    if (body.size() < command.size() || !std::equal(command.begin(), command.end(), body.begin())) {
      Drain(result);
      if (!SendByte(kNAK, result)) return kSendFailed;
      log.Write(kLogWarning, "Response for other command");
      return kAckTrash;
    }
  }

  if (!acknowledged) {
    if (!SendByte(kACK, result)) return kSendFailed;
    link_.lastAnswerAcknowledged_ = true;
  }

  // The answer without the echoed command bytes: error code, then data.
  const size_t skip =
      std::min<size_t>(!body.empty() && body[0] == kLongCommandPrefix ? 2 : 1, body.size());
  // The prefix byte marks a two-byte command. The skip is capped at the body size, so a one-byte
  // body leaves an empty answer.
  link_.answer_.assign(body.begin() + static_cast<std::ptrdiff_t>(skip), body.end());
  return kSuccess;
}

// This reads until no byte comes within kByteTimeoutMs or kDrainLimit bytes have been read. The
// usual end is that timeout, which sets kLowAnswerTimeout in result and logs a warning; the trash
// is logged only when the limit is reached.
void TOldProtocol::Drain(TUFRresult& result) {
  Bytes trash;
  for (int i = 0; i < kDrainLimit; ++i) {
    uint8_t byte = 0;
    if (!link_.RecvChar(byte, kByteTimeoutMs)) {
      result.Set(kLowAnswerTimeout, "RecvStr  timeout");
      link_.log_.Write(kLogWarning, result.Message());
      return;
    }
    trash.push_back(byte);
  }
  link_.log_.Write(kLogPhysic, "Recv trash <= " + HexDump(trash));
}

// Single bytes are logged by name at the physical level, and frames are decoded at the serial
// level and above.
bool TOldProtocol::Send(const Bytes& bytes, TUFRresult& result) {
  TLog& log = link_.log_;
  if (!link_.SendData(bytes)) {
    result.Set(kLowSendError, "sending " + HexDump(bytes));
    log.Write(kLogWarning, Format("sending error (%s) %s", link_.GetLastErrorText().c_str(),
                                  HexDump(bytes).c_str()));
    return false;
  }
  if (bytes.size() == 1) {
    LogByte(true, bytes[0]);
  } else {
    const int level = log.Level();
    if (level >= kLogSerial) {
      log.Write(kLogSerial, "Send " + DecodeRequestFrame(bytes, level >= kLogTalk) + " => " +
                                HexDump(bytes, level >= kLogPhysic));
    }
  }
  return true;
}

bool TOldProtocol::RecvHandshake(uint8_t& byte, int timeoutMs, TUFRresult& result) {
  if (!link_.RecvChar(byte, timeoutMs)) {
    result.Set(kLowAnswerTimeout, "RecvChar timeout or error");
    link_.log_.Write(kLogWarning, result.Message());
    return false;
  }
  LogByte(false, byte);
  return true;
}

// Logs at kLogPhysic, with the arrow pointing out for sent bytes and in for received ones.
void TOldProtocol::LogByte(bool sent, uint8_t byte) {
  const std::string name = ByteName(byte);
  const std::string hex = HexU(byte, 2);
  link_.log_.Write(kLogPhysic, sent ? Format("Send %s => %s", name.c_str(), hex.c_str())
                                    : Format("Recv %s <= %s", name.c_str(), hex.c_str()));
}

}  // namespace tessan
