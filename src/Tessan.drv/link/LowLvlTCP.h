// The link over TCP. The connection is made on first use and after every
// drop; every failure to send or receive drops it (a read timeout too), and
// a failed exchange (no answer, internal error) is run once more on a fresh
// connection.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Tessan.drv/link/LowLvl.h"

namespace tessan {

class TLowLvlTCP final : public TLowLvl {
 public:
  static constexpr int kConnectTimeoutMs = 5000;

  // Makes the transport of one connection (by default the platform's TCP
  // transport): a new one after every drop.
  using ClientFactory = std::function<std::unique_ptr<platform::ByteTransport>(
      const std::string& host, uint16_t port, int connectTimeoutMs)>;

  // No connection is made yet.
  TLowLvlTCP(std::string host, uint8_t protocol, TLog& log, uint32_t password, uint16_t port,
             platform::Clock& clock, FrameTrace* trace = nullptr, ClientFactory factory = {});
  ~TLowLvlTCP() override;

  const std::string& Host() const { return host_; }
  uint16_t Port() const { return port_; }

 protected:
  bool SendRecv(const Bytes& payload, TUFRresult& result) override;

 private:
  std::string host_;
  uint16_t port_;
};

}  // namespace tessan
