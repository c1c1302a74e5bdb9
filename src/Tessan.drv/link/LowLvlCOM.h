// The link over a serial port. Every send is preceded by a purge of the
// port's input; a command that fails with a port error closes the port (the
// next use reopens it) and is run again, twice at most.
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
             platform::Clock& clock, FrameTrace* trace = nullptr);
  // Runs over a port made by the caller.
  TLowLvlCOM(std::unique_ptr<platform::TCOMprt> port, uint8_t protocol, TLog& log,
             uint32_t password, platform::Clock& clock, FrameTrace* trace = nullptr);
  ~TLowLvlCOM() override;

 protected:
  bool SendRecv(const Bytes& payload, TUFRresult& result) override;
};

}  // namespace tessan
