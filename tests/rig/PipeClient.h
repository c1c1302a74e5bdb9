// The driver's TCP client replaced by a byte pipe to a virtual printer in
// the same process, in virtual time. What the printer answers is laid out
// on a timeline: its bytes are due at the moment they were written (the
// wire takes no time), an injected pause moves the rest later, and a
// dropped connection is an event at its moment. Reading waits on the shared
// virtual clock: a byte due within the timeout moves the clock to its time;
// otherwise the clock moves by the whole timeout and the read fails as the
// real client's does. So a 45-second answer timeout costs no real time, and
// pauses, stalls and silence behave as on the socket.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/link/LinkSession.h"
#include "platform/TcpClient.h"
#include "support/TestSupport.h"

namespace tessan::rig {

class VirtualPrinter;

class PipeClient final : public platform::TcpClient {
 public:
  // Finds the printer that listens at the client's port when it connects;
  // null means nobody listens there (connection refused).
  using Lookup = std::function<std::shared_ptr<VirtualPrinter>()>;

  PipeClient(test::VirtualClock& clock, Lookup lookup);
  ~PipeClient() override;

  bool Connected() const override { return session_ != nullptr; }
  void Connect() override;
  void ClearInput() override;
  void WriteAll(const uint8_t* data, size_t size) override;
  uint8_t ReadByte(int timeoutMs) override;
  void Close() override;

 private:
  struct Due {
    int64_t atMs;
    uint8_t byte;
  };

  void RequireConnected() const;
  // Lays the printer's answer out on the timeline after what is queued.
  void Schedule(const emu::Output& out, int64_t nowMs);
  [[noreturn]] void ClosedByPeer();
  int64_t Now() const { return clock_.MonotonicMs(); }

  test::VirtualClock& clock_;
  Lookup lookup_;
  std::shared_ptr<VirtualPrinter> printer_;
  std::unique_ptr<emu::LinkSession> session_;
  std::deque<Due> incoming_;
  int64_t lastDueMs_ = 0;
  std::optional<int64_t> closesAtMs_;  // the printer drops the connection then
};

}  // namespace tessan::rig
