// The serial port as a byte transport. The port (TCOMprt) makes the system
// calls and writes their traces; this only maps its operations: every use
// opens a closed port by itself, a write is given 250 ms per byte plus 3 s,
// and a silent line is a timeout rather than a failure.
#pragma once

#include <memory>

#include "platform/ByteTransport.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace tessan::platform {

class SerialTransport final : public ByteTransport {
 public:
  explicit SerialTransport(std::unique_ptr<TCOMprt> port);

  IoStatus Open() override;
  void Close() override { port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  IoStatus Purge() override;
  IoStatus WriteAll(const uint8_t* data, size_t size) override;
  IoStatus ReadByte(uint8_t& byte, int timeoutMs) override;
  void Expect(size_t count, Arrival arrival) override { port_->Expect(count, arrival); }

  TCOMprt& Port() { return *port_; }

 private:
  IoStatus Outcome(bool ok);

  std::unique_ptr<TCOMprt> port_;
};

}  // namespace tessan::platform
