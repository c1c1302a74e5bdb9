// A framing of the printer's commands: how a command and its answer travel
// over the byte transport. The link chooses one when it is made (the old
// framing: STX/LRC with the ENQ/ACK/NAK handshake; the alternative one:
// 0x8F/CRC-16 with sequence numbers), and the framing owns what it has to
// remember between exchanges. Data flows one way: link -> framing ->
// transport, and each frame is told to the frame trace port.
#pragma once

#include <cstdint>

#include "Tessan.drv/command/FrameBytes.h"
#include "Tessan.drv/command/FrameTrace.h"
#include "platform/ByteTransport.h"
#include "platform/Clock.h"

namespace tessan {

class TLog;
class TUFRresult;

class TFraming {
 public:
  TFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
           FrameTrace& trace);
  virtual ~TFraming();
  TFraming(const TFraming&) = delete;
  TFraming& operator=(const TFraming&) = delete;

  // A new command begins (an exchange run again for the same command is not
  // a new command).
  virtual void NewCommand() {}
  // One exchange of the command `code` with its payload (password and
  // parameters): true when its answer arrived; the answer, error code first,
  // is in `answer` (after a failure: what the last attempt left).
  virtual bool Exchange(uint32_t code, const Bytes& payload, Bytes& answer, TUFRresult& result) = 0;
  // Alternative framing: the number of the last frame sent.
  virtual uint16_t SequenceNumber() const { return 0; }

 protected:
  // Every send begins with a purge: whatever the printer sent before belongs
  // to no exchange of ours.
  bool Send(const Bytes& bytes);
  // One byte within timeoutMs.
  bool Receive(uint8_t& byte, int timeoutMs);
  // How the next bytes will come, for a transport that gathers them.
  void Expect(size_t count, platform::Arrival arrival) { transport_.Expect(count, arrival); }
  const std::string& TransportError() const;

  platform::ByteTransport& transport_;
  TLog& log_;
  platform::Clock& clock_;
  FrameTrace& trace_;
};

}  // namespace tessan
