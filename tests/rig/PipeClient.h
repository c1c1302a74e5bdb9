// The driver's TCP transport replaced by a byte pipe to a virtual printer in
// the same process, in virtual time. What the printer answers is laid out
// on a timeline: its bytes are due at the moment they were written (the
// wire takes no time), an injected pause moves the rest later, and a
// dropped connection is an event at its moment. Reading waits on the shared
// virtual clock: a byte due within the timeout moves the clock to its time;
// otherwise the clock moves by the whole timeout and the read times out as
// the real transport's does. So a 45-second answer timeout costs no real time, and
// pauses, stalls and silence behave as on the socket.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/link/LinkSession.h"
#include "platform/ByteTransport.h"
#include "support/TestSupport.h"

namespace tessan::rig {

class VirtualPrinter;

class PipeClient final : public platform::ByteTransport {
 public:
  // Finds the printer that listens at the client's port when it connects;
  // null means nobody listens there (connection refused).
  using Lookup = std::function<std::shared_ptr<VirtualPrinter>()>;

  PipeClient(test::VirtualClock& clock, Lookup lookup);
  ~PipeClient() override;

  platform::IoStatus Open() override;
  void Close() override;
  bool IsOpen() const override { return session_ != nullptr; }
  platform::IoStatus Purge() override;
  platform::IoStatus WriteAll(const uint8_t* data, size_t size) override;
  platform::IoStatus ReadByte(uint8_t& byte, int timeoutMs) override;

 private:
  struct Due {
    int64_t atMs;
    uint8_t byte;
  };

  // Lays the printer's answer out on the timeline after what is queued.
  void Schedule(const emu::Output& out, int64_t nowMs);
  platform::IoStatus ClosedByPeer();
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
