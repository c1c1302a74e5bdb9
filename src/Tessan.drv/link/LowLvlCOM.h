// The link over a serial port. Every send is preceded by a purge of both
// port buffers; a command that fails with a port error closes the port
// (the next I/O reopens it) and is run again.
#pragma once

#include <memory>

#include "Tessan.drv/link/LowLvl.h"
#include "platform/SerialPort.h"

namespace tessan {

class TLowLvlCOM final : public TLowLvl {
 public:
  static constexpr int kReconnectTries = 2;

  // Opens "COM<portNumber>" at once; GetLastErrorText() tells whether it opened.
  TLowLvlCOM(int portNumber, uint8_t protocol, TLog& log, uint32_t password, int baudRate,
             platform::Clock& clock);
  // Runs over a port made by the caller.
  TLowLvlCOM(std::unique_ptr<platform::TCOMprt> port, uint8_t protocol, TLog& log,
             uint32_t password, platform::Clock& clock);
  ~TLowLvlCOM() override;

  std::string GetLastErrorText() override;
  bool SendData(const Bytes& data) override;
  bool RecvChar(uint8_t& byte, int timeoutMs) override;
  bool SendRecv(const Bytes& payload, TUFRresult& result) override;

  platform::TCOMprt& Port() { return *port_; }

 private:
  std::unique_ptr<platform::TCOMprt> port_;
};

}  // namespace tessan
