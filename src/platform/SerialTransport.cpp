/*
 * Adapts a TCOMprt port to ByteTransport: each operation makes one port call, and Outcome turns
 * its boolean result into an IoStatus.
 */
#include "platform/SerialTransport.h"

#include <algorithm>

namespace tessan::platform {
namespace {

// Generous for the slowest line rate.
constexpr int kWriteMsPerByte = 250;
constexpr int kWriteBaseMs = 3000;
// What the port reports for a line that stayed silent.
constexpr const char* kSilentLine = "Timeout";

}  // namespace

SerialTransport::SerialTransport(std::unique_ptr<TCOMprt> port) : port_(std::move(port)) {
  // A port that already holds an error text when handed over starts the transport failed.
  if (!port_->LastError().empty()) Fail(IoStatus::kFailed, 0, port_->LastError());
}

IoStatus SerialTransport::Outcome(bool ok) {
  if (ok) return Succeed();
  const std::string& text = port_->LastError();
  // Only the exact text "Timeout" becomes kTimeout; any other text becomes kFailed with code 0.
  return Fail(text == kSilentLine ? IoStatus::kTimeout : IoStatus::kFailed, 0, text);
}

IoStatus SerialTransport::Open() {
  return Outcome(port_->fOpen());
}

IoStatus SerialTransport::Purge() {
  return Outcome(port_->Clear());
}

IoStatus SerialTransport::WriteAll(const uint8_t* data, size_t size) {
  const int count = static_cast<int>(size);
  // The limit grows with the length: 8 bytes get 250*8 + 3000 = 5000 ms.
  return Outcome(port_->Send(data, count, kWriteMsPerByte * count + kWriteBaseMs));
}

IoStatus SerialTransport::ReadByte(uint8_t& byte, int timeoutMs) {
  return Outcome(port_->RecvByte(byte, std::max(timeoutMs, 0)));
}

}  // namespace tessan::platform
