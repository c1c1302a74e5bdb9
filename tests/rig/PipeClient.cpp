/*
 * Connects a test to an in-process virtual printer in virtual time, in place of a socket. Open
 * looks up the printer and starts a session on it; WriteAll hands each request to the printer and
 * Schedule queues every byte of its output with the virtual time it becomes due. ReadByte hands
 * out those bytes, moving the shared clock forward to each one's time, or to the deadline on a
 * timeout. A close step in the output is surfaced only after every byte sent before it has been
 * read or purged.
 */
#include "rig/PipeClient.h"

#include <algorithm>

#include "base/Text.h"
#include "rig/VirtualPrinter.h"

namespace tessan::rig {

PipeClient::PipeClient(test::VirtualClock& clock, Lookup lookup)
    : clock_(clock), lookup_(std::move(lookup)) {}

PipeClient::~PipeClient() {
  Close();
}

platform::IoStatus PipeClient::Open() {
  if (IsOpen()) return Succeed();
  std::shared_ptr<VirtualPrinter> printer = lookup_();
  // On loopback a port nobody listens at refuses at once.
  if (!printer) return Fail(platform::IoStatus::kFailed, 111, "connect(): Connection refused");
  printer_ = std::move(printer);
  session_ = printer_->NewSession();
  // Output scheduled later starts no earlier than this, so the first answer is not placed in the
  // past.
  lastDueMs_ = Now();
  return Succeed();
}

void PipeClient::Close() {
  // The session goes before the printer it points into.
  session_.reset();
  printer_.reset();
  incoming_.clear();
  closesAtMs_.reset();
}

platform::IoStatus PipeClient::ClosedByPeer() {
  Close();
  return Fail(platform::IoStatus::kClosed, 0, "Connection closed by peer");
}

platform::IoStatus PipeClient::Purge() {
  if (!IsOpen()) return Fail(platform::IoStatus::kClosed, 0, "Not connected");
  const int64_t now = Now();
  // Only bytes already due are discarded; bytes still on their way stay queued.
  while (!incoming_.empty() && incoming_.front().atMs <= now)
    incoming_.pop_front();
  // Like recv() returning 0: a peer that has gone is noticed here.
  if (closesAtMs_ && *closesAtMs_ <= now && incoming_.empty()) return ClosedByPeer();
  return Succeed();
}

platform::IoStatus PipeClient::WriteAll(const uint8_t* data, size_t size) {
  if (!IsOpen()) return Fail(platform::IoStatus::kClosed, 0, "Not connected");
  const int64_t now = Now();
  if (closesAtMs_ && *closesAtMs_ <= now) return ClosedByPeer();
  Schedule(printer_->Receive(*session_, data, size, now), now);
  return Succeed();
}

void PipeClient::Schedule(const emu::Output& out, int64_t nowMs) {
  // Nothing leaves a connection the printer has dropped.
  if (closesAtMs_) return;
  // A new answer queues behind any earlier one: with the last byte due at 500 and now 200, it
  // starts at 500.
  int64_t at = std::max(nowMs, lastDueMs_);
  for (const emu::OutStep& step : out.Steps()) {
    switch (step.kind) {
      case emu::OutStep::Kind::kBytes:
        for (uint8_t b : step.bytes)
          incoming_.push_back({at, b});
        printer_->CountSent(step.bytes.size());
        break;
      case emu::OutStep::Kind::kPause:
        at += step.pauseMs;
        break;
      case emu::OutStep::Kind::kClose:
        // Steps after a close are dropped, and later writes schedule nothing.
        closesAtMs_ = at;
        lastDueMs_ = at;
        return;
    }
  }
  lastDueMs_ = at;
}

platform::IoStatus PipeClient::ReadByte(uint8_t& byte, int timeoutMs) {
  if (!IsOpen()) return Fail(platform::IoStatus::kClosed, 0, "Not connected");
  const int64_t now = Now();
  const int64_t deadline = now + std::max(timeoutMs, 0);
  // With now 1000 and a timeout of 500, a byte due at 1200 is returned after the clock moves 200.
  if (!incoming_.empty() && incoming_.front().atMs <= deadline) {
    const Due next = incoming_.front();
    incoming_.pop_front();
    clock_.Advance(next.atMs - now);
    byte = next.byte;
    return Succeed();
  }
  // A pending close waits until the queue is empty.
  if (incoming_.empty() && closesAtMs_ && *closesAtMs_ <= deadline) {
    clock_.Advance(*closesAtMs_ - now);
    return ClosedByPeer();
  }
  // A timeout spends its whole wait on the clock.
  clock_.Advance(deadline - now);
  return Fail(platform::IoStatus::kTimeout, 0, Format("Read timeout (%d ms)", timeoutMs));
}

}  // namespace tessan::rig
