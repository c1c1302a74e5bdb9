// TCP client and loopback listener on BSD sockets. Sockets stay non-blocking;
// every wait is a poll with a limit.
#include "platform/TcpClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "base/Text.h"
#include "platform/Clock.h"

namespace tessan::platform {
namespace {

std::string ErrnoText(int error) {
  return Format("%s (errno %d)", std::error_code(error, std::generic_category()).message().c_str(),
                error);
}

[[noreturn]] void RaiseErrno(const std::string& what, int error) {
  throw TcpError(what + ": " + ErrnoText(error));
}

void SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A monotonic clock is used, so changes to the wall clock do not move any deadline.
int64_t NowMs() {
  return SystemClock().MonotonicMs();
}

// The moment timeoutMs from now; a negative time counts as none.
int64_t DeadlineAfter(int64_t timeoutMs) {
  return NowMs() + std::max<int64_t>(timeoutMs, 0);
}

// Waits for the events until the deadline; false once it has passed. There
// is no unlimited wait: a deadline that has already passed (the remaining
// time ran out, or a caller's arithmetic went negative) still polls once
// without waiting, so data already there is not missed.
bool WaitUntil(int fd, short events, int64_t deadlineMs, const char* what) {
  for (;;) {
    // The remaining time is recomputed on each pass, so a retry after EINTR waits only what is
    // left. For example, with a deadline 1000 ms ahead and an interruption after 400 ms, the next
    // poll waits 600 ms.
    const int64_t left = std::max<int64_t>(deadlineMs - NowMs(), 0);
    pollfd p{fd, events, 0};
    const int r =
        ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max())));
    if (r > 0) return true;
    if (r == 0) return false;
    // RaiseErrno throws, so the loop repeats only after EINTR.
    if (errno != EINTR) RaiseErrno(what, errno);
  }
}

// Each client owns one descriptor in fd_, where -1 means not connected. It is set by Connect or by
// the accepting constructor, and cleared by Close, including when the peer closes.
class PosixTcpClient final : public TcpClient {
 public:
  PosixTcpClient(std::string host, uint16_t port, int connectTimeoutMs, bool noDelay)
      : host_(std::move(host)), port_(port), timeoutMs_(connectTimeoutMs), noDelay_(noDelay) {}
  // An accepted connection.
  PosixTcpClient(int fd, int timeoutMs) : port_(0), timeoutMs_(timeoutMs), noDelay_(true), fd_(fd) {
    // TcpListener::Accept creates accepted sockets without SOCK_NONBLOCK, so the mode is set here.
    // Every wait below relies on recv and send returning EAGAIN rather than blocking.
    SetNonBlocking(fd_);
  }
  ~PosixTcpClient() override { Close(); }

  bool Connected() const override { return fd_ >= 0; }

  void Connect() override {
    // Calling Connect on a connected client does nothing, and so does calling it on an accepted
    // one, whose host_ is empty.
    if (fd_ >= 0) return;
    const std::string target = Format("%s:%u", host_.c_str(), static_cast<unsigned>(port_));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &list);
    if (rc != 0) throw TcpError(Format("Cannot resolve %s: %s", host_.c_str(), ::gai_strerror(rc)));
    // Holds the error for the last address tried. It is thrown only after every address has
    // failed, and "no address" remains if the list was empty.
    std::string failure = "connect(" + target + "): no address";
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
      const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
      if (fd < 0) {
        failure = "socket(): " + ErrnoText(errno);
        continue;
      }
      SetNonBlocking(fd);
      int error = 0;
      if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
          // The result counts as a timeout unless poll reports the socket writable, in which case
          // SO_ERROR gives the real result. Each address gets the full timeoutMs_, so two
          // unreachable addresses can take twice that long.
          error = ETIMEDOUT;
          if (WaitUntil(fd, POLLOUT, DeadlineAfter(timeoutMs_), "poll")) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
          }
        }
      }
      if (error == 0) {
        // TCP_NODELAY is set only on the descriptor that connected, and a failure to set it is
        // ignored.
        if (noDelay_) {
          const int one = 1;
          ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        fd_ = fd;
        ::freeaddrinfo(list);
        return;
      }
      ::close(fd);
      // A kernel-reported ETIMEDOUT from SO_ERROR gets the same "no connection within" text as the
      // poll timeout.
      failure = error == ETIMEDOUT
                    ? Format("connect(%s): no connection within %d ms", target.c_str(), timeoutMs_)
                    : "connect(" + target + "): " + ErrnoText(error);
    }
    ::freeaddrinfo(list);
    throw TcpError(failure);
  }

  // Discards everything already received, in 512-byte reads, without ever waiting. It returns as
  // soon as the socket would block, and throws if the peer has closed.
  void ClearInput() override {
    RequireConnected();
    uint8_t buffer[512];
    for (;;) {
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (r > 0) continue;
      if (r == 0) ClosedByPeer();
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      RaiseErrno("recv()", errno);
    }
  }

  void WriteAll(const uint8_t* data, size_t size) override {
    RequireConnected();
    size_t done = 0;
    // The deadline is renewed after every successful send, so timeoutMs_ bounds a stall, not the
    // whole transfer. With 3000 ms, a large buffer may take longer overall as long as some bytes
    // go out within each 3000 ms.
    int64_t deadline = DeadlineAfter(timeoutMs_);
    while (done < size) {
      const ssize_t w = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
      if (w > 0) {
        done += static_cast<size_t>(w);
        deadline = DeadlineAfter(timeoutMs_);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      // On this non-blocking socket, EAGAIN or EWOULDBLOCK means the send buffer is full, so the
      // code waits below for room.
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) RaiseErrno("send()", errno);
      if (!WaitUntil(fd_, POLLOUT, deadline, "poll")) {
        throw TcpError(Format("send(): no progress within %d ms", timeoutMs_));
      }
    }
  }

  uint8_t ReadByte(int timeoutMs) override {
    RequireConnected();
    // Unlike in WriteAll, the deadline is fixed for the whole call. A timeoutMs of 0 or less still
    // looks once at data already waiting.
    const int64_t deadline = DeadlineAfter(timeoutMs);
    for (;;) {
      uint8_t byte = 0;
      // The socket is non-blocking, so this returns EAGAIN instead of waiting when no byte is
      // there yet.
      const ssize_t r = ::recv(fd_, &byte, 1, 0);
      if (r == 1) return byte;
      if (r == 0) ClosedByPeer();
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) RaiseErrno("recv()", errno);
      if (!WaitUntil(fd_, POLLIN, deadline, "poll")) {
        throw TcpError(Format("Read timeout (%d ms)", timeoutMs));
      }
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
  }

 private:
  void RequireConnected() const {
    if (fd_ < 0) throw TcpError("Not connected");
  }
  // The descriptor is closed before throwing, so Connected() reports false afterwards and a later
  // Connect can start over.
  [[noreturn]] void ClosedByPeer() {
    Close();
    throw TcpError("Connection closed by peer");
  }

  std::string host_;
  uint16_t port_;
  int timeoutMs_;
  bool noDelay_;
  int fd_ = -1;
};

}  // namespace

// The client is only configured here; nothing is resolved or connected until Connect is called.
std::unique_ptr<TcpClient> TcpClient::Create(const std::string& host, uint16_t port,
                                             int connectTimeoutMs, bool noDelay) {
  return std::make_unique<PosixTcpClient>(host, port, connectTimeoutMs, noDelay);
}

struct TcpListener::Impl {
  int fd = -1;
  uint16_t port = 0;
};

TcpListener::TcpListener() : impl_(std::make_unique<Impl>()) {
  // The listening socket stays blocking. Accept polls for a pending connection before calling
  // accept4.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) RaiseErrno("socket()", errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    ::close(fd);
    RaiseErrno("listen(127.0.0.1)", error);
  }
  impl_->fd = fd;
  impl_->port = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
  Close();
}

uint16_t TcpListener::Port() const {
  return impl_->port;
}

// A timeout returns nullptr instead of throwing. Only a closed listener or a failing poll or
// accept throws.
std::unique_ptr<TcpClient> TcpListener::Accept(int timeoutMs) {
  if (impl_->fd < 0) throw TcpError("Listener closed");
  if (!WaitUntil(impl_->fd, POLLIN, DeadlineAfter(timeoutMs), "poll")) return nullptr;
  const int fd = ::accept4(impl_->fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) RaiseErrno("accept()", errno);
  // The accepted client uses 5000 ms for WriteAll stalls. ReadByte takes its own limit.
  return std::make_unique<PosixTcpClient>(fd, 5000);
}

void TcpListener::Close() {
  if (impl_->fd < 0) return;
  ::close(impl_->fd);
  impl_->fd = -1;
}

}  // namespace tessan::platform
