// TLowLvl: the link to the printer. It carries one device command at a time:
// adds the password the command needs, frames it in the configured protocol,
// runs the handshake with its retries over the transport and keeps the
// answer (device error code first, then the data) for the typed accessors.
//
// The transports (serial port, TCP) only supply SendData and RecvChar; the
// two framings (old: STX/LRC with ENQ/ACK/NAK; alternative: 0x8F/CRC-16 with
// byte stuffing) never know which transport runs below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Tessan.drv/command/Framing.h"
#include "base/DateTime.h"
#include "platform/Clock.h"

namespace tessan {

class TLog;
class TUFRresult;

// Where the log's reference lines and the troubleshooting hint point to.
inline constexpr const char* kProtocolManualLocation = "doc/kkt-protocol.pdf";
inline constexpr const char* kSetupManualLocation = "doc/kkt-setup.pdf";
inline constexpr const char* kTroubleshootingLocation = "doc/kkt-errors.html";

class TLowLvl {
 public:
  static constexpr uint8_t kOldProtocol = 0;
  static constexpr uint8_t kAltProtocol = 1;

  // The password goes into every command that needs one (the administrator's).
  TLowLvl(uint8_t protocol, TLog& log, uint32_t password, platform::Clock& clock);
  virtual ~TLowLvl();
  TLowLvl(const TLowLvl&) = delete;
  TLowLvl& operator=(const TLowLvl&) = delete;

  // Text of the transport's last error (may be empty).
  virtual std::string GetLastErrorText() = 0;
  // Sends the bytes as they are.
  virtual bool SendData(const Bytes& data) = 0;
  // One byte within timeoutMs; false on timeout or error.
  virtual bool RecvChar(uint8_t& byte, int timeoutMs) = 0;
  // Runs one exchange of the payload (password and parameters) for the
  // current command in the configured protocol; true exactly when the
  // result code is 0.
  virtual bool SendRecv(const Bytes& payload, TUFRresult& result);

  // Runs a device command: code 0x00..0xFF, or 0xFF01..0xFFFF for the fiscal
  // storage commands. Success means an answer arrived with device error code 0;
  // after a device error the answer stays readable. An unknown protocol
  // variant raises a TAssertion.
  bool SendCommand(uint32_t code, const Bytes& parameters, TUFRresult& result);

  // Answer byte i (0 = the device error code); a shorter answer raises a
  // TAssertion.
  uint8_t bGetAnswData(int index) const;
  uint16_t wGetAnswData(int index) const;   // bytes i, i+1, little-endian
  uint32_t dwGetAnswData(int index) const;  // bytes i..i+3, little-endian
  // Up to the first 8 of the `count` bytes from i, little-endian; fewer when
  // the answer is shorter.
  int64_t qwGetAnswData(int index, int count) const;
  // `count` bytes from i, fewer when the answer is shorter.
  Bytes sGetAnswData(int index, int count) const;
  // Day, month, year - 2000, hour, minute[, second] from i.
  std::optional<TDateTime> GetAnswDateTime(int index, bool withSeconds) const;
  // Day, month, year - 2000 from i.
  std::optional<TDateTime> GetAnswDate(int index) const;
  // Year - 2000, month, day, hour, minute from i (the fiscal storage's order).
  std::optional<TDateTime> GetAnswFNDateTime(int index) const;

  const Bytes& Answer() const { return answer_; }
  uint32_t CommandCode() const { return commandCode_; }
  uint8_t ProtocolVariant() const { return protocol_; }
  // Alternative protocol: the number of the last frame sent.
  uint16_t SequenceNumber() const { return sequence_; }
  TLog& Log() const { return log_; }
  platform::Clock& Clock() const { return clock_; }

 protected:
  // The old protocol reads one more byte when a TCP gateway answers the
  // handshake with something else than ACK or NAK.
  virtual bool IsTcpTransport() const { return false; }
  // Names the command under way without running it (for single exchanges).
  void SetCurrentCommand(uint32_t code) { commandCode_ = code; }
  // For links that answer without a framing of their own (test doubles).
  void SetAnswer(Bytes answer) { answer_ = std::move(answer); }

 private:
  friend class TOldProtocol;
  friend class TAltProtocol;

  TLog& log_;
  uint32_t password_;
  uint16_t sequence_ = 0;
  uint8_t protocol_;
  uint32_t commandCode_ = 0;
  Bytes answer_;
  // Old protocol: the previous answer frame was acknowledged with an ACK.
  bool lastAnswerAcknowledged_ = false;
  // Alternative protocol: the current command already went out under the
  // current sequence number, so a repetition keeps that number and the
  // device answers from its stored answer instead of executing it twice.
  bool altFrameSent_ = false;
  platform::Clock& clock_;
};

}  // namespace tessan
