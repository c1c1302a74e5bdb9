// The socket seam on BSD sockets.
#include "platform/Socket.h"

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
#include <cstring>
#include <limits>
#include <system_error>

#include "base/Text.h"

namespace tessan::platform::sockets {
namespace {

// The system's text for the error, and its number.
IoStatus Failed(IoError& error, int code) {
  // Always returns kFailed, so a caller can record the error and leave in one statement, as in
  // `return Failed(error, errno)`.
  error.code = code;
  error.text = Format("%s (errno %d)",
                      std::error_code(code, std::generic_category()).message().c_str(), code);
  return IoStatus::kFailed;
}

// Open, Listen and Accept store plain descriptors as handles, and this turns a handle back into
// one.
int Fd(Handle handle) {
  return static_cast<int>(handle);
}

}  // namespace

// Resolve passes the port to getaddrinfo as a decimal service string. AF_UNSPEC asks for both IPv4
// and IPv6 results.
IoStatus Resolve(const std::string& host, uint16_t port, std::vector<Address>& out,
                 IoError& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  // On failure the code is getaddrinfo's own result, not errno, so the text comes from
  // gai_strerror. `out` is left untouched.
  if (rc != 0) {
    error.code = rc;
    error.text = Format("Cannot resolve %s: %s", host.c_str(), ::gai_strerror(rc));
    return IoStatus::kFailed;
  }
  // `out` is cleared only once resolution has succeeded, and the addresses are kept in the order
  // getaddrinfo gave them.
  out.clear();
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    Address address;
    address.family = ai->ai_family;
    // The copy is clamped to the size of `bytes`. A longer sockaddr is cut short rather than
    // written past the array.
    address.length = std::min<uint32_t>(ai->ai_addrlen, address.bytes.size());
    std::memcpy(address.bytes.data(), ai->ai_addr, address.length);
    out.push_back(address);
  }
  ::freeaddrinfo(list);
  return IoStatus::kOk;
}

IoStatus Open(const Address& address, Handle& handle, IoError& error) {
  // The socket is non-blocking from creation, so StartConnect returns at once instead of waiting
  // out the handshake.
  const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failed(error, errno);
  handle = fd;
  return IoStatus::kOk;
}

IoStatus StartConnect(Handle handle, const Address& address, IoError& error) {
  if (::connect(Fd(handle), reinterpret_cast<const sockaddr*>(address.bytes.data()),
                address.length) == 0) {
    return IoStatus::kOk;
  }
  // kTimeout here means the connection is still pending. The caller waits with Wait(forWrite =
  // true) and then asks FinishConnect for the outcome. An interrupted connect is treated the same
  // way.
  if (errno == EINPROGRESS || errno == EINTR) return IoStatus::kTimeout;
  return Failed(error, errno);
}

IoStatus FinishConnect(Handle handle, IoError& error) {
  int code = 0;
  socklen_t size = sizeof code;
  // SO_ERROR holds the result of the non-blocking connect, with 0 meaning success. If getsockopt
  // itself fails, its errno is reported instead.
  if (::getsockopt(Fd(handle), SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
  return code == 0 ? IoStatus::kOk : Failed(error, code);
}

// A receive that waits is bounded by SO_RCVTIMEO, which needs the socket
// in blocking mode; sends and the receives that only look say MSG_DONTWAIT
// instead. Longer waits are made of several such receives, shorter ones
// poll, so the slice only sets how often a silent line is looked at again.
int64_t Prepare(Handle handle) {
  // A TCP_NODELAY failure is ignored. If setting the receive timeout or clearing O_NONBLOCK fails,
  // 0 is returned, so the caller knows no slice is in force; otherwise it gets 100.
  constexpr int64_t kSliceMs = 100;
  const int fd = Fd(handle);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const timeval slice{0, kSliceMs * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice) != 0) return 0;
  const int flags = ::fcntl(fd, F_GETFL);
  // Clears the O_NONBLOCK that Open set, so that SO_RCVTIMEO bounds ReceiveBlocking.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return 0;
  return kSliceMs;
}

IoStatus Wait(Handle handle, bool forWrite, int64_t waitMs, IoError& error) {
  pollfd p{Fd(handle), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  // waitMs is clamped to [0, INT_MAX]. A negative wait such as -5 becomes 0, which polls once
  // without waiting, and poll's -1 "wait forever" can never be passed.
  const int timeout =
      static_cast<int>(std::clamp<int64_t>(waitMs, 0, std::numeric_limits<int>::max()));
  const int r = ::poll(&p, 1, timeout);
  if (r > 0) return IoStatus::kOk;
  // An interrupted poll is reported as a timeout, so the caller simply looks again.
  if (r == 0 || errno == EINTR) return IoStatus::kTimeout;
  return Failed(error, errno);
}

namespace {

// Maps a recv result to a status. A positive count is data, 0 is an orderly close by the peer, and
// EAGAIN, EWOULDBLOCK or EINTR means nothing arrived yet (or the receive-timeout slice ran out).
IoStatus Received(ssize_t r, size_t& got, IoError& error) {
  if (r > 0) {
    got = static_cast<size_t>(r);
    return IoStatus::kOk;
  }
  if (r == 0) return IoStatus::kClosed;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return IoStatus::kTimeout;
  return Failed(error, errno);
}

}  // namespace

IoStatus Receive(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error) {
  got = 0;
  // MSG_DONTWAIT makes this one call non-blocking whatever mode Prepare left the socket in.
  return Received(::recv(Fd(handle), data, size, MSG_DONTWAIT), got, error);
}

IoStatus ReceiveBlocking(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error) {
  got = 0;
  // With no flags, the call waits up to the SO_RCVTIMEO slice that Prepare set on the now-blocking
  // socket.
  return Received(::recv(Fd(handle), data, size, 0), got, error);
}

IoStatus Send(Handle handle, const uint8_t* data, size_t size, size_t& sent, IoError& error) {
  sent = 0;
  // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE. The failure arrives as EPIPE and
  // becomes kClosed below.
  const ssize_t w = ::send(Fd(handle), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (w > 0) {
    sent = static_cast<size_t>(w);
    return IoStatus::kOk;
  }
  // A send that moves nothing is treated like a full buffer: the caller waits for writability and
  // retries.
  if (w == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
    return IoStatus::kTimeout;
  if (errno == EPIPE || errno == ECONNRESET) return IoStatus::kClosed;
  return Failed(error, errno);
}

void Close(Handle handle) {
  if (handle != kInvalid) ::close(Fd(handle));
}

// The listener is bound to loopback with port 0, so the system picks a free port. getsockname then
// reads that port back. The backlog is 4.
IoStatus Listen(Handle& handle, uint16_t& port, IoError& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failed(error, errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // errno is saved before close, because close may overwrite it.
    const int code = errno;
    ::close(fd);
    return Failed(error, code);
  }
  handle = fd;
  port = ntohs(address.sin_port);
  return IoStatus::kOk;
}

IoStatus Accept(Handle listener, Handle& accepted, IoError& error) {
  // The peer address is not asked for. The accepted socket is made non-blocking and close-on-exec
  // in the same call.
  const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) {
    accepted = fd;
    return IoStatus::kOk;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return IoStatus::kTimeout;
  return Failed(error, errno);
}

}  // namespace tessan::platform::sockets
