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

void PipeClient::Connect() {
  Close();
  std::shared_ptr<VirtualPrinter> printer = lookup_();
  // On loopback a port nobody listens at refuses at once.
  if (!printer) throw platform::TcpError("connect(): Connection refused");
  printer_ = std::move(printer);
  session_ = printer_->NewSession();
  lastDueMs_ = Now();
}

void PipeClient::Close() {
  // The session goes before the printer it points into.
  session_.reset();
  printer_.reset();
  incoming_.clear();
  closesAtMs_.reset();
}

void PipeClient::RequireConnected() const {
  if (!session_) throw platform::TcpError("Not connected");
}

void PipeClient::ClosedByPeer() {
  Close();
  throw platform::TcpError("Connection closed by peer");
}

void PipeClient::ClearInput() {
  RequireConnected();
  const int64_t now = Now();
  while (!incoming_.empty() && incoming_.front().atMs <= now)
    incoming_.pop_front();
  // Like recv() returning 0: a peer that has gone is noticed here.
  if (closesAtMs_ && *closesAtMs_ <= now && incoming_.empty()) ClosedByPeer();
}

void PipeClient::WriteAll(const uint8_t* data, size_t size) {
  RequireConnected();
  const int64_t now = Now();
  if (closesAtMs_ && *closesAtMs_ <= now) ClosedByPeer();
  Schedule(printer_->Receive(*session_, data, size, now), now);
}

void PipeClient::Schedule(const emu::Output& out, int64_t nowMs) {
  // Nothing leaves a connection the printer has dropped.
  if (closesAtMs_) return;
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
        closesAtMs_ = at;
        lastDueMs_ = at;
        return;
    }
  }
  lastDueMs_ = at;
}

uint8_t PipeClient::ReadByte(int timeoutMs) {
  RequireConnected();
  const int64_t now = Now();
  const int64_t deadline = now + std::max(timeoutMs, 0);
  if (!incoming_.empty() && incoming_.front().atMs <= deadline) {
    const Due next = incoming_.front();
    incoming_.pop_front();
    clock_.Advance(next.atMs - now);
    return next.byte;
  }
  if (incoming_.empty() && closesAtMs_ && *closesAtMs_ <= deadline) {
    clock_.Advance(*closesAtMs_ - now);
    ClosedByPeer();
  }
  clock_.Advance(deadline - now);
  throw platform::TcpError(Format("Read timeout (%d ms)", timeoutMs));
}

}  // namespace tessan::rig
