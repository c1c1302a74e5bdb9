/*
 * Builds the TCP link on a connection wrapper that makes its client through a factory, connects on
 * demand and drops the client after any failed purge, write or read, so the next call creates and
 * connects a new one. TLowLvlTCP passes tcp = true to the base link and, after an exchange that
 * timed out or threw, closes the connection and runs the exchange once more.
 */
#include "Tessan.drv/link/LowLvlTCP.h"

#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/TcpTransport.h"

namespace tessan {
namespace {

// The connection as the link sees it: a client made on demand, connected on
// demand, and dropped after any failure of a send or a receive, so that the
// next use starts afresh. Its lines in the log are the link's.
class TTcpConnection final : public platform::ByteTransport {
 public:
  TTcpConnection(std::string host, uint16_t port, TLog& log, TLowLvlTCP::ClientFactory factory)
      : host_(std::move(host)), port_(port), log_(log), factory_(std::move(factory)) {}

  // A client is created only when none exists, on first use or after a drop; an open client is
  // reused, so one connection serves many exchanges.
  platform::IoStatus Open() override {
    if (!client_) {
      client_ = factory_(host_, port_, TLowLvlTCP::kConnectTimeoutMs);
      log_.Write(kLogDevice,
                 Format("TCP.create(Host: %s, Port: %u, ConnectTimeout: %d)", host_.c_str(),
                        static_cast<unsigned>(port_), TLowLvlTCP::kConnectTimeoutMs));
    }
    if (client_->IsOpen()) return Succeed();
    log_.Write(kLogDevice, "TCP.connect");
    return client_->Open();
  }
  // Dropping the client rather than closing it makes the next Open ask the factory for a new one.
  void Close() override { client_.reset(); }
  bool IsOpen() const override { return client_ && client_->IsOpen(); }
  platform::IoStatus Purge() override {
    return Checked("SendData", [&] { return client_->Purge(); });
  }
  platform::IoStatus WriteAll(const uint8_t* data, size_t size) override {
    return Checked("SendData", [&] { return client_->WriteAll(data, size); });
  }
  platform::IoStatus ReadByte(uint8_t& byte, int timeoutMs) override {
    return Checked("RecvChar", [&] { return client_->ReadByte(byte, timeoutMs); });
  }

 private:
  template <typename Call>
  platform::IoStatus Checked(const char* operation, Call call) {
    platform::IoStatus status = Open();
    if (status == platform::IoStatus::kOk) status = call();
    if (status == platform::IoStatus::kOk) return Succeed();
    const platform::IoError error = client_->LastError();
    log_.Write(kLogWarning, std::string("EXCEPTION TCP ") + operation + " " + error.text);
    client_.reset();
    return Fail(status, error.code, error.text);
  }

  std::string host_;
  uint16_t port_;
  TLog& log_;
  TLowLvlTCP::ClientFactory factory_;
  std::unique_ptr<platform::ByteTransport> client_;
};

}  // namespace

// The base class is initialised first, so `host` is copied into the connection before host_ takes
// it by move.
TLowLvlTCP::TLowLvlTCP(std::string host, uint8_t protocol, TLog& log, uint32_t password,
                       uint16_t port, platform::Clock& clock, FrameTrace* trace,
                       ClientFactory factory)
    : TLowLvl(
          protocol, log, password, clock,
          std::make_unique<TTcpConnection>(
              host, port, log,
              factory ? std::move(factory)
                      : ClientFactory([c = &clock](const std::string& h, uint16_t p, int timeout) {
                          // An empty factory falls back to the platform's TCP transport; the
                          // lambda keeps the clock's address because it is called long after the
                          // constructor returns.
                          return std::make_unique<platform::TcpTransport>(h, p, timeout, *c);
                        })),
          trace, true),
      host_(std::move(host)),
      port_(port) {}

TLowLvlTCP::~TLowLvlTCP() = default;

bool TLowLvlTCP::SendRecv(const Bytes& payload, TUFRresult& result) {
  if (TLowLvl::SendRecv(payload, result)) return true;
  // Only a timeout or an internal exception earns the single rerun; Close drops the client, so the
  // rerun runs on a new connection.
  if (result.Code() != kInternalException && result.Code() != kLowAnswerTimeout) return false;
  Log().Write(kLogWarning, "SendRecv error " + result.FullText());
  Transport()->Close();
  Log().Write(kLogWarning, result.FullText());
  return TLowLvl::SendRecv(payload, result);
}

}  // namespace tessan
