#include "Tessan.drv/link/LowLvlTCP.h"

#include <exception>

#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

TLowLvlTCP::TLowLvlTCP(std::string host, uint8_t protocol, TLog& log, uint32_t password,
                       uint16_t port, platform::Clock& clock, ClientFactory factory)
    : TLowLvl(protocol, log, password, clock),
      host_(std::move(host)),
      port_(port),
      factory_(std::move(factory)) {
  if (!factory_) {
    factory_ = [](const std::string& h, uint16_t p, int timeout) {
      return platform::TcpClient::Create(h, p, timeout, true);
    };
  }
}

TLowLvlTCP::~TLowLvlTCP() = default;

void TLowLvlTCP::Connect() {
  if (!client_) {
    client_ = factory_(host_, port_, kConnectTimeoutMs);
    Log().Write(kLogDevice, Format("TCP.create(Host: %s, Port: %u, ConnectTimeout: %d)",
                                   host_.c_str(), static_cast<unsigned>(port_), kConnectTimeoutMs));
  }
  if (!client_->Connected()) {
    Log().Write(kLogDevice, "TCP.connect");
    client_->Connect();
    if (!client_->Connected()) throw platform::TcpError("Not connected");
  }
}

bool TLowLvlTCP::SendData(const Bytes& data) {
  try {
    Connect();
    client_->ClearInput();
    client_->WriteAll(data.data(), data.size());
    return true;
  } catch (const std::exception& e) {
    Log().Write(kLogWarning, std::string("EXCEPTION TCP SendData ") + e.what());
    client_.reset();
    return false;
  }
}

bool TLowLvlTCP::RecvChar(uint8_t& byte, int timeoutMs) {
  try {
    Connect();
    byte = client_->ReadByte(timeoutMs);
    return true;
  } catch (const std::exception& e) {
    Log().Write(kLogWarning, std::string("EXCEPTION TCP RecvChar ") + e.what());
    client_.reset();
    return false;
  }
}

bool TLowLvlTCP::SendRecv(const Bytes& payload, TUFRresult& result) {
  if (TLowLvl::SendRecv(payload, result)) return true;
  if (result.Code() != kInternalException && result.Code() != kLowAnswerTimeout) return false;
  Log().Write(kLogWarning, "SendRecv error " + result.FullText());
  try {
    client_.reset();
  } catch (const std::exception& e) {
    result.Set(kInternalException, e.what());
  }
  Log().Write(kLogWarning, result.FullText());
  return TLowLvl::SendRecv(payload, result);
}

}  // namespace tessan
