#include "platform/TcpTransport.h"

#include <algorithm>
#include <vector>

#include "base/Text.h"

namespace tessan::platform {

TcpTransport::TcpTransport(std::string host, uint16_t port, int connectTimeoutMs, Clock& clock)
    : host_(std::move(host)), port_(port), timeoutMs_(connectTimeoutMs), clock_(clock) {}

TcpTransport::TcpTransport(sockets::Handle accepted, int writeTimeoutMs, Clock& clock)
    : timeoutMs_(writeTimeoutMs), clock_(clock), handle_(accepted) {
  blockingMs_ = sockets::Prepare(handle_);
}

TcpTransport::~TcpTransport() {
  Close();
}

IoStatus TcpTransport::Open() {
  if (IsOpen()) return Succeed();
  if (host_.empty()) return Fail(IoStatus::kClosed, 0, "Not connected");
  return Connect();
}

IoStatus TcpTransport::Connect() {
  const std::string target = Format("%s:%u", host_.c_str(), static_cast<unsigned>(port_));
  std::vector<sockets::Address> addresses;
  IoError error;
  CountCall();
  if (sockets::Resolve(host_, port_, addresses, error) != IoStatus::kOk) {
    return Fail(IoStatus::kFailed, error.code, error.text);
  }
  std::string failure = "connect(" + target + "): no address";
  int failureCode = 0;
  for (const sockets::Address& address : addresses) {
    sockets::Handle handle = sockets::kInvalid;
    CountCall();
    if (sockets::Open(address, handle, error) != IoStatus::kOk) {
      failure = "socket(): " + error.text;
      failureCode = error.code;
      continue;
    }
    CountCall();
    IoStatus status = sockets::StartConnect(handle, address, error);
    if (status == IoStatus::kTimeout) {
      const int64_t deadline = clock_.MonotonicMs() + std::max(timeoutMs_, 0);
      while (status == IoStatus::kTimeout) {
        CountCall();
        status = sockets::Wait(handle, true, deadline - clock_.MonotonicMs(), error);
        if (status == IoStatus::kOk) {
          CountCall();
          status = sockets::FinishConnect(handle, error);
        } else if (status == IoStatus::kTimeout && clock_.MonotonicMs() >= deadline) {
          break;
        }
      }
    }
    if (status == IoStatus::kOk) {
      blockingMs_ = sockets::Prepare(handle);
      handle_ = handle;
      head_ = tail_ = 0;
      return Succeed();
    }
    sockets::Close(handle);
    failureCode = error.code;
    failure = status == IoStatus::kTimeout
                  ? Format("connect(%s): no connection within %d ms", target.c_str(), timeoutMs_)
                  : "connect(" + target + "): " + error.text;
  }
  return Fail(IoStatus::kFailed, failureCode, failure);
}

void TcpTransport::Close() {
  if (handle_ == sockets::kInvalid) return;
  sockets::Close(handle_);
  handle_ = sockets::kInvalid;
  head_ = tail_ = 0;
}

void TcpTransport::CountCall() {
  ++calls_;
  CountIoSystemCall();
}

IoStatus TcpTransport::ClosedByPeer() {
  Close();
  return Fail(IoStatus::kClosed, 0, "Connection closed by peer");
}

IoStatus TcpTransport::Purge() {
  if (!IsOpen()) return Fail(IoStatus::kClosed, 0, "Not connected");
  // What a send discards is the client's input buffer: the bytes read ahead
  // and not handed out. A stream has no line to flush, and asking the
  // system for more before every send would cost a call per send; bytes
  // still on their way are the next read's, where the framings skip what
  // is not a frame (an exchange that timed out drops the connection).
  head_ = tail_ = 0;
  return Succeed();
}

IoStatus TcpTransport::WriteAll(const uint8_t* data, size_t size) {
  if (!IsOpen()) return Fail(IoStatus::kClosed, 0, "Not connected");
  IoError error;
  size_t done = 0;
  int64_t deadline = clock_.MonotonicMs() + std::max(timeoutMs_, 0);
  while (done < size) {
    size_t sent = 0;
    CountCall();
    switch (sockets::Send(handle_, data + done, size - done, sent, error)) {
      case IoStatus::kOk:
        done += sent;
        deadline = clock_.MonotonicMs() + std::max(timeoutMs_, 0);
        continue;
      case IoStatus::kClosed:
        return ClosedByPeer();
      case IoStatus::kFailed:
        return Fail(IoStatus::kFailed, error.code, "send(): " + error.text);
      case IoStatus::kTimeout:
        break;
    }
    CountCall();
    const IoStatus ready = sockets::Wait(handle_, true, deadline - clock_.MonotonicMs(), error);
    if (ready == IoStatus::kFailed) {
      return Fail(IoStatus::kFailed, error.code, "poll(): " + error.text);
    }
    if (ready == IoStatus::kTimeout && clock_.MonotonicMs() >= deadline) {
      return Fail(IoStatus::kTimeout, 0, Format("send(): no progress within %d ms", timeoutMs_));
    }
  }
  return Succeed();
}

IoStatus TcpTransport::ReadByte(uint8_t& byte, int timeoutMs) {
  if (head_ < tail_) {
    byte = buffer_[head_++];
    return Succeed();
  }
  if (!IsOpen()) return Fail(IoStatus::kClosed, 0, "Not connected");
  // The buffer is empty: wait until something arrives, then take all of it
  // in one call. There is no endless wait: a time that has run out, or that
  // a caller's arithmetic took below zero, still looks once.
  const int64_t deadline = clock_.MonotonicMs() + std::max(timeoutMs, 0);
  IoError error;
  for (;;) {
    size_t got = 0;
    switch (Receive(deadline - clock_.MonotonicMs(), got, error)) {
      case IoStatus::kOk:
        head_ = 1;
        tail_ = got;
        byte = buffer_[0];
        return Succeed();
      case IoStatus::kClosed:
        return ClosedByPeer();
      case IoStatus::kFailed:
        return Fail(IoStatus::kFailed, error.code, error.text);
      case IoStatus::kTimeout:
        break;  // nothing yet, or woken early: the clock decides
    }
    if (clock_.MonotonicMs() >= deadline) {
      return Fail(IoStatus::kTimeout, 0, Format("Read timeout (%d ms)", timeoutMs));
    }
  }
}

IoStatus TcpTransport::Receive(int64_t leftMs, size_t& got, IoError& error) {
  // A wait at least as long as a blocking receive's is one: the wait and
  // the read in one call. A shorter one polls first, so that no wait
  // outlasts its time.
  if (blockingMs_ > 0 && leftMs >= blockingMs_) {
    CountCall();
    const IoStatus status =
        sockets::ReceiveBlocking(handle_, buffer_.data(), buffer_.size(), got, error);
    if (status == IoStatus::kFailed) error.text = "recv(): " + error.text;
    return status;
  }
  CountCall();
  const IoStatus ready = sockets::Wait(handle_, false, std::max<int64_t>(leftMs, 0), error);
  if (ready == IoStatus::kFailed) error.text = "poll(): " + error.text;
  if (ready != IoStatus::kOk) return ready;
  CountCall();
  // Readable but nothing there (a spurious wake-up) reads as a timeout.
  const IoStatus status = sockets::Receive(handle_, buffer_.data(), buffer_.size(), got, error);
  if (status == IoStatus::kFailed) error.text = "recv(): " + error.text;
  return status;
}

TcpListener::TcpListener(Clock& clock) : clock_(clock) {
  if (sockets::Listen(handle_, port_, error_) != IoStatus::kOk) handle_ = sockets::kInvalid;
}

TcpListener::~TcpListener() {
  Close();
}

std::unique_ptr<TcpTransport> TcpListener::Accept(int timeoutMs) {
  if (handle_ == sockets::kInvalid) return nullptr;
  const int64_t deadline = clock_.MonotonicMs() + std::max(timeoutMs, 0);
  for (;;) {
    sockets::Handle accepted = sockets::kInvalid;
    const IoStatus status = sockets::Accept(handle_, accepted, error_);
    if (status == IoStatus::kOk) {
      return std::make_unique<TcpTransport>(accepted, 5000, clock_);
    }
    if (status == IoStatus::kFailed) return nullptr;
    const int64_t left = deadline - clock_.MonotonicMs();
    if (left < 0 || sockets::Wait(handle_, false, left, error_) != IoStatus::kOk) return nullptr;
  }
}

void TcpListener::Close() {
  sockets::Close(handle_);
  handle_ = sockets::kInvalid;
}

}  // namespace tessan::platform
