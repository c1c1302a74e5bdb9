// TLowLvl: the link to the printer. It carries one device command at a time:
// puts the password the command needs in front of its parameters, hands the
// command to the framing chosen when the link was made, and keeps the answer
// (device error code first, then the data) for the typed accessors.
//
// Data flows one way: the link -> its framing (old: STX/LRC with
// ENQ/ACK/NAK; alternative: 0x8F/CRC-16) -> the byte transport (serial
// port, TCP) -> the printer, and each frame is told to the frame trace port,
// which the packet decoder implements for the log. TLowLvlCOM and TLowLvlTCP
// add their transport's reconnection rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Tessan.drv/command/FrameBytes.h"
#include "Tessan.drv/command/FrameTrace.h"
#include "base/DateTime.h"
#include "platform/ByteTransport.h"
#include "platform/Clock.h"

namespace tessan {

class TLog;
class TUFRresult;
class TFraming;

// Where the log's reference lines and the troubleshooting hint point to.
inline constexpr const char* kProtocolManualLocation = "doc/kkt-protocol.pdf";
inline constexpr const char* kSetupManualLocation = "doc/kkt-setup.pdf";
inline constexpr const char* kTroubleshootingLocation = "doc/kkt-errors.html";

class TLowLvl {
 public:
  static constexpr uint8_t kOldProtocol = 0;
  static constexpr uint8_t kAltProtocol = 1;

  // The password goes into every command that needs one (the administrator's).
  // `trace` hears of every frame (null: nobody); `tcp` tells the old framing
  // that a gateway may answer before the printer. A link without a transport
  // is a test double that answers by itself.
  TLowLvl(uint8_t protocol, TLog& log, uint32_t password, platform::Clock& clock,
          std::unique_ptr<platform::ByteTransport> transport, FrameTrace* trace = nullptr,
          bool tcp = false);
  virtual ~TLowLvl();
  TLowLvl(const TLowLvl&) = delete;
  TLowLvl& operator=(const TLowLvl&) = delete;

  // Text of the transport's last failure (may be empty).
  std::string GetLastErrorText() const;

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
  uint16_t SequenceNumber() const;
  TLog& Log() const { return log_; }
  platform::Clock& Clock() const { return clock_; }
  // The transport; null for a test double.
  platform::ByteTransport* Transport() const { return transport_.get(); }

 protected:
  // Runs one exchange of the payload (password and parameters) for the
  // current command; true exactly when the result code is 0. The transports'
  // links run it again by their reconnection rules.
  virtual bool SendRecv(const Bytes& payload, TUFRresult& result);
  // Names the command under way without running it (for single exchanges).
  void SetCurrentCommand(uint32_t code) { commandCode_ = code; }
  // For links that answer without a framing of their own (test doubles).
  void SetAnswer(Bytes answer) { answer_ = std::move(answer); }

 private:
  TLog& log_;
  uint32_t password_;
  uint8_t protocol_;
  platform::Clock& clock_;
  uint32_t commandCode_ = 0;
  Bytes answer_;
  std::unique_ptr<platform::ByteTransport> transport_;
  SilentFrameTrace silent_;
  std::unique_ptr<TFraming> framing_;  // null: an unknown protocol variant, or no transport
};

}  // namespace tessan
