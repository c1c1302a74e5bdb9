/*
 * Builds the serial link either from a port number or from a port made by the caller, and runs an
 * exchange again when it failed on the port itself.
 */
#include "Tessan.drv/link/LowLvlCOM.h"

#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/SerialTransport.h"

namespace tessan {

TLowLvlCOM::TLowLvlCOM(int portNumber, uint8_t protocol, TLog& log, uint32_t password, int baudRate,
                       platform::Clock& clock, FrameTrace* trace)
    : TLowLvlCOM(platform::TCOMprt::Create(portNumber, &log, baudRate, clock), protocol, log,
                 password, clock, trace) {}

TLowLvlCOM::TLowLvlCOM(std::unique_ptr<platform::TCOMprt> port, uint8_t protocol, TLog& log,
                       uint32_t password, platform::Clock& clock, FrameTrace* trace)
    : TLowLvl(protocol, log, password, clock,
              std::make_unique<platform::SerialTransport>(std::move(port)), trace) {}

TLowLvlCOM::~TLowLvlCOM() = default;

bool TLowLvlCOM::SendRecv(const Bytes& payload, TUFRresult& result) {
  bool ok = TLowLvl::SendRecv(payload, result);
  // Only a port-open error or an internal exception leads to a rerun, at most kReconnectTries
  // times, so three exchanges in all; the transport is closed before each rerun, and any other
  // result code ends the loop.
  for (int i = 1; !ok && i <= kReconnectTries; ++i) {
    if (result.Code() != kPortOpenError && result.Code() != kInternalException) break;
    Log().Write(kLogWarning, Format("Port disconnect. Try reconnect %d", i));
    Transport()->Close();
    ok = TLowLvl::SendRecv(payload, result);
  }
  return ok;
}

}  // namespace tessan
