// The socket seam on Winsock. Winsock is started once per process.
#include "platform/Socket.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/Text.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform::sockets {
namespace {

// Every call that creates a socket or resolves a name goes through this. call_once runs WSAStartup
// a single time, even when several threads race here.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// The system's text for the error, and its number.
IoStatus Failed(IoError& error, int code) {
  error.code = code;
  error.text = Format("%s (WSA error %d)", SystemMessage(static_cast<DWORD>(code)).c_str(), code);
  return IoStatus::kFailed;
}

SOCKET S(Handle handle) {
  return static_cast<SOCKET>(handle);
}

void SetNonBlocking(SOCKET s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

IoStatus Resolve(const std::string& host, uint16_t port, std::vector<Address>& out,
                 IoError& error) {
  StartWinsock();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  // The port goes in as decimal text, for example 9100 as "9100", so the returned addresses carry
  // it.
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    // getaddrinfo returns its error code directly rather than through WSAGetLastError, so rc
    // itself is passed to Failed.
    Failed(error, rc);
    error.text = "Cannot resolve " + host + ": " + error.text;
    return IoStatus::kFailed;
  }
  // out is cleared only after success, so a failed lookup leaves the caller's earlier list
  // untouched.
  out.clear();
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    Address address;
    address.family = ai->ai_family;
    // An address longer than the buffer is cut to the buffer's size rather than overrunning it.
    address.length =
        std::min<uint32_t>(static_cast<uint32_t>(ai->ai_addrlen), address.bytes.size());
    std::memcpy(address.bytes.data(), ai->ai_addr, address.length);
    out.push_back(address);
  }
  ::freeaddrinfo(list);
  return IoStatus::kOk;
}

IoStatus Open(const Address& address, Handle& handle, IoError& error) {
  StartWinsock();
  const SOCKET s = ::socket(address.family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Failed(error, ::WSAGetLastError());
  // The socket is made non-blocking, so connect, recv and send return at once and all waiting
  // happens in Wait.
  SetNonBlocking(s);
  handle = static_cast<Handle>(s);
  return IoStatus::kOk;
}

IoStatus StartConnect(Handle handle, const Address& address, IoError& error) {
  if (::connect(S(handle), reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<int>(address.length)) == 0) {
    return IoStatus::kOk;
  }
  const int code = ::WSAGetLastError();
  // A connect still under way is reported as kTimeout, to be completed through Wait with forWrite
  // and then FinishConnect.
  if (code == WSAEWOULDBLOCK || code == WSAEINPROGRESS) return IoStatus::kTimeout;
  return Failed(error, code);
}

IoStatus FinishConnect(Handle handle, IoError& error) {
  int code = 0;
  int size = sizeof code;
  // SO_ERROR holds the outcome of the pending connect. If getsockopt itself fails, its own error
  // is reported instead.
  if (::getsockopt(S(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0) {
    code = ::WSAGetLastError();
  }
  return code == 0 ? IoStatus::kOk : Failed(error, code);
}

// Winsock leaves a connection whose blocking receive timed out in an
// undefined state, so every wait here is a select.
int64_t Prepare(Handle handle) {
  const BOOL one = TRUE;
  ::setsockopt(S(handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
  // TCP_NODELAY makes small writes go out at once. The result of setsockopt is not checked, and 0
  // is always returned.
  return 0;
}

// A failed connect shows up as an exception condition, which counts as ready
// for writing: FinishConnect tells why.
IoStatus Wait(Handle handle, bool forWrite, int64_t waitMs, IoError& error) {
  fd_set main;
  fd_set except;
  FD_ZERO(&main);
  FD_ZERO(&except);
  FD_SET(S(handle), &main);
  FD_SET(S(handle), &except);
  // A negative wait becomes 0, which makes select a poll. For example, 2500 ms splits into tv_sec
  // 2 and tv_usec 500000.
  const int64_t wait = std::max<int64_t>(waitMs, 0);
  timeval tv{};
  tv.tv_sec = static_cast<long>(wait / 1000);
  tv.tv_usec = static_cast<long>((wait % 1000) * 1000);
  // Winsock ignores the first argument. forWrite picks the read or the write set for the socket,
  // and the socket is always in the exception set as well.
  const int r = ::select(0, forWrite ? nullptr : &main, forWrite ? &main : nullptr, &except, &tv);
  if (r == SOCKET_ERROR) return Failed(error, ::WSAGetLastError());
  // r counts ready sockets, so with one socket any positive value means ready and 0 means the wait
  // ran out.
  return r > 0 ? IoStatus::kOk : IoStatus::kTimeout;
}

IoStatus Receive(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error) {
  got = 0;
  // The request is capped at 65536 bytes so that the int length recv takes cannot overflow.
  const int chunk = static_cast<int>(std::min<size_t>(size, 65536));
  const int r = ::recv(S(handle), reinterpret_cast<char*>(data), chunk, 0);
  if (r > 0) {
    got = static_cast<size_t>(r);
    return IoStatus::kOk;
  }
  // 0 means the peer closed in order. A reset or abort also counts as kClosed, and WSAEWOULDBLOCK
  // means no data yet.
  if (r == 0) return IoStatus::kClosed;
  const int code = ::WSAGetLastError();
  if (code == WSAEWOULDBLOCK) return IoStatus::kTimeout;
  if (code == WSAECONNRESET || code == WSAECONNABORTED) return IoStatus::kClosed;
  return Failed(error, code);
}

IoStatus ReceiveBlocking(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error) {
  // On a non-blocking socket this is the same single recv as Receive.
  return Receive(handle, data, size, got, error);
}

IoStatus Send(Handle handle, const uint8_t* data, size_t size, size_t& sent, IoError& error) {
  sent = 0;
  const int chunk = static_cast<int>(std::min<size_t>(size, 65536));
  const int w = ::send(S(handle), reinterpret_cast<const char*>(data), chunk, 0);
  if (w > 0) {
    sent = static_cast<size_t>(w);
    return IoStatus::kOk;
  }
  const int code = ::WSAGetLastError();
  // A send of 0 bytes is treated like a full buffer: nothing went out, so the caller can wait and
  // try again.
  if (w == 0 || code == WSAEWOULDBLOCK) return IoStatus::kTimeout;
  if (code == WSAECONNRESET || code == WSAECONNABORTED) return IoStatus::kClosed;
  return Failed(error, code);
}

void Close(Handle handle) {
  if (handle != kInvalid) ::closesocket(S(handle));
}

IoStatus Listen(Handle& handle, uint16_t& port, IoError& error) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Failed(error, ::WSAGetLastError());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so bind on loopback picks a free port and getsockname reads it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
      ::listen(s, 4) == SOCKET_ERROR ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == SOCKET_ERROR) {
    // The error code is saved before closesocket, which could change it. The socket is closed if
    // any of the three calls fails.
    const int code = ::WSAGetLastError();
    ::closesocket(s);
    return Failed(error, code);
  }
  SetNonBlocking(s);
  handle = static_cast<Handle>(s);
  // The port comes back in network byte order and is turned into host order.
  port = ntohs(address.sin_port);
  return IoStatus::kOk;
}

IoStatus Accept(Handle listener, Handle& accepted, IoError& error) {
  const SOCKET s = ::accept(S(listener), nullptr, nullptr);
  if (s != INVALID_SOCKET) {
    // The accepted socket is made non-blocking, like every other socket here.
    SetNonBlocking(s);
    accepted = static_cast<Handle>(s);
    return IoStatus::kOk;
  }
  const int code = ::WSAGetLastError();
  // No pending connection yet is reported as kTimeout rather than as a failure.
  if (code == WSAEWOULDBLOCK) return IoStatus::kTimeout;
  return Failed(error, code);
}

}  // namespace tessan::platform::sockets
