// The link over TCP. The connection is made on first use and after every
// drop; a failed exchange (no answer, internal error) drops the connection
// and is run once more on a fresh one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Tessan.drv/link/LowLvl.h"
#include "platform/TcpClient.h"

namespace tessan {

class TLowLvlTCP final : public TLowLvl {
 public:
  static constexpr int kConnectTimeoutMs = 5000;

  using ClientFactory = std::function<std::unique_ptr<platform::TcpClient>(
      const std::string& host, uint16_t port, int connectTimeoutMs)>;

  // No connection is made yet. The factory makes the clients (by default the
  // platform's TCP client with Nagle's algorithm off).
  TLowLvlTCP(std::string host, uint8_t protocol, TLog& log, uint32_t password, uint16_t port,
             platform::Clock& clock, ClientFactory factory = {});
  ~TLowLvlTCP() override;

  std::string GetLastErrorText() override { return {}; }
  bool SendData(const Bytes& data) override;
  bool RecvChar(uint8_t& byte, int timeoutMs) override;
  bool SendRecv(const Bytes& payload, TUFRresult& result) override;

  const std::string& Host() const { return host_; }
  uint16_t Port() const { return port_; }

 protected:
  bool IsTcpTransport() const override { return true; }

 private:
  // Creates the client and connects when needed; raises when that fails.
  void Connect();

  std::unique_ptr<platform::TcpClient> client_;
  std::string host_;
  uint16_t port_;
  ClientFactory factory_;
};

}  // namespace tessan
