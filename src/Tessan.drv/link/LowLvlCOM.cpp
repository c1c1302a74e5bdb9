#include "Tessan.drv/link/LowLvlCOM.h"

#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

TLowLvlCOM::TLowLvlCOM(int portNumber, uint8_t protocol, TLog& log, uint32_t password, int baudRate,
                       platform::Clock& clock)
    : TLowLvl(protocol, log, password, clock),
      port_(platform::TCOMprt::Create(portNumber, &log, baudRate)) {}

TLowLvlCOM::TLowLvlCOM(std::unique_ptr<platform::TCOMprt> port, uint8_t protocol, TLog& log,
                       uint32_t password, platform::Clock& clock)
    : TLowLvl(protocol, log, password, clock), port_(std::move(port)) {}

TLowLvlCOM::~TLowLvlCOM() = default;

std::string TLowLvlCOM::GetLastErrorText() {
  return port_->LastError();
}

bool TLowLvlCOM::SendData(const Bytes& data) {
  // Whatever the device sent before this point belongs to no exchange of ours.
  if (!port_->Clear()) return false;
  // Generous for the slowest line rate: 250 ms per byte plus 3 s.
  const int timeout = 250 * static_cast<int>(data.size()) + 3000;
  return port_->Send(data.data(), static_cast<int>(data.size()), timeout);
}

bool TLowLvlCOM::RecvChar(uint8_t& byte, int timeoutMs) {
  return port_->RecvByte(byte, timeoutMs);
}

bool TLowLvlCOM::SendRecv(const Bytes& payload, TUFRresult& result) {
  bool ok = TLowLvl::SendRecv(payload, result);
  for (int i = 1; !ok && i <= kReconnectTries; ++i) {
    if (result.Code() != kPortOpenError && result.Code() != kInternalException) break;
    Log().Write(kLogWarning, Format("Port disconnect. Try reconnect %d", i));
    port_->Close();
    ok = TLowLvl::SendRecv(payload, result);
  }
  return ok;
}

}  // namespace tessan
