// TCP client and loopback listener on Winsock. Winsock is started once per
// process; sockets stay non-blocking and every wait is a select with a limit.
#include "platform/TcpClient.h"

#include <algorithm>
#include <mutex>

#include "base/Encoding.h"
#include "base/Text.h"
#include "platform/Clock.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

// Called by the connecting constructor and the listener constructor before any socket call.
// call_once lets concurrent first callers start Winsock only once.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// Serves both WSAGetLastError values and getaddrinfo's return code, appending the number after the
// system's text, as in "<text> (WSA error N)".
std::string SocketErrorText(int error) {
  return Format("%s (WSA error %d)", SystemMessage(static_cast<DWORD>(error)).c_str(), error);
}

[[noreturn]] void RaiseSocketError(const std::string& what, int error) {
  throw TcpError(what + ": " + SocketErrorText(error));
}

// Non-blocking sockets make connect, send and recv return WSAEWOULDBLOCK instead of stalling, and
// WaitFor then puts a limit on every wait.
void SetNonBlocking(SOCKET s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

int64_t NowMs() {
  return SystemClock().MonotonicMs();
}

// Waits until the socket is readable (or writable) within timeoutMs; false
// on timeout. There is no unlimited wait: a time that has run out or gone
// negative checks once without waiting. A failed connect shows up as an
// exception condition, which counts as ready for writing.
bool WaitFor(SOCKET s, bool forWrite, int64_t timeoutMs) {
  fd_set main;
  fd_set except;
  FD_ZERO(&main);
  FD_ZERO(&except);
  FD_SET(s, &main);
  FD_SET(s, &except);
  // Example: timeoutMs 2500 gives tv_sec 2 and tv_usec 500000, while -10 becomes 0, a single poll.
  const int64_t wait = std::max<int64_t>(timeoutMs, 0);
  timeval tv{};
  tv.tv_sec = static_cast<long>(wait / 1000);
  tv.tv_usec = static_cast<long>((wait % 1000) * 1000);
  const int r = ::select(0, forWrite ? nullptr : &main, forWrite ? &main : nullptr, &except, &tv);
  if (r == SOCKET_ERROR) RaiseSocketError("select()", ::WSAGetLastError());
  // A socket in either the read/write set or the exception set makes r positive, so both count as
  // ready.
  return r > 0;
}

// Owns one socket, either opened by Connect from host and port or wrapped around an accepted one.
// s_ set to INVALID_SOCKET means not connected, and the destructor closes whatever is open.
class Win32TcpClient final : public TcpClient {
 public:
  Win32TcpClient(std::string host, uint16_t port, int connectTimeoutMs, bool noDelay)
      : host_(std::move(host)), port_(port), timeoutMs_(connectTimeoutMs), noDelay_(noDelay) {
    StartWinsock();
  }
  // An accepted connection.
  Win32TcpClient(SOCKET s, int timeoutMs) : port_(0), timeoutMs_(timeoutMs), noDelay_(true), s_(s) {
    // Accepted sockets are switched to non-blocking here, because every read and write below
    // relies on WSAEWOULDBLOCK and WaitFor.
    SetNonBlocking(s_);
  }
  ~Win32TcpClient() override { Close(); }

  bool Connected() const override { return s_ != INVALID_SOCKET; }

  // Returns at once when already connected. Otherwise it tries each resolved address in turn,
  // keeping the first one that connects within timeoutMs_, and throws with the last address's
  // reason when none does.
  void Connect() override {
    if (s_ != INVALID_SOCKET) return;
    const std::string target = Format("%s:%u", host_.c_str(), static_cast<unsigned>(port_));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &list);
    if (rc != 0) RaiseSocketError("Cannot resolve " + host_, rc);
    // This stays the message only when resolution yields an empty list.
    std::string failure = "connect(" + target + "): no address";
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
      const SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
      if (s == INVALID_SOCKET) {
        failure = "socket(): " + SocketErrorText(::WSAGetLastError());
        continue;
      }
      SetNonBlocking(s);
      int error = 0;
      bool timedOut = false;
      if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == SOCKET_ERROR) {
        error = ::WSAGetLastError();
        // WSAEWOULDBLOCK is the normal reply while a non-blocking connect is in progress. The
        // outcome is read from SO_ERROR once the socket turns writable or shows an exception.
        if (error == WSAEWOULDBLOCK) {
          error = 0;
          if (WaitFor(s, true, timeoutMs_)) {
            int size = sizeof error;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
          } else {
            timedOut = true;
          }
        }
      }
      // An error of 0 without a timeout means connected, either at once or after the wait.
      if (error == 0 && !timedOut) {
        if (noDelay_) {
          const BOOL one = TRUE;
          ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                       sizeof one);
        }
        // Only a successful socket is kept. Failed ones are closed before the next address, and
        // the address list is freed on both exits.
        s_ = s;
        ::freeaddrinfo(list);
        return;
      }
      ::closesocket(s);
      // Each failed address overwrites failure, so the exception reports the last address tried.
      failure = timedOut
                    ? Format("connect(%s): no connection within %d ms", target.c_str(), timeoutMs_)
                    : "connect(" + target + "): " + SocketErrorText(error);
    }
    ::freeaddrinfo(list);
    throw TcpError(failure);
  }

  // Drains data that has already arrived, 512 bytes at a time, and stops at the first
  // WSAEWOULDBLOCK without ever waiting. A peer close throws after closing this side.
  void ClearInput() override {
    RequireConnected();
    char buffer[512];
    for (;;) {
      const int r = ::recv(s_, buffer, sizeof buffer, 0);
      if (r > 0) continue;
      if (r == 0) ClosedByPeer();
      const int error = ::WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;
      RaiseSocketError("recv()", error);
    }
  }

  // Sends chunks of at most 65536 bytes so the length fits send's int. Each stall on a full buffer
  // may wait up to timeoutMs_, so a slow but progressing send can take longer than timeoutMs_ in
  // total.
  void WriteAll(const uint8_t* data, size_t size) override {
    RequireConnected();
    size_t done = 0;
    while (done < size) {
      const int chunk = static_cast<int>(std::min<size_t>(size - done, 65536));
      const int w = ::send(s_, reinterpret_cast<const char*>(data + done), chunk, 0);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      const int error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) RaiseSocketError("send()", error);
      if (!WaitFor(s_, true, timeoutMs_)) {
        throw TcpError(Format("send(): no progress within %d ms", timeoutMs_));
      }
    }
  }

  uint8_t ReadByte(int timeoutMs) override {
    RequireConnected();
    // One deadline covers all waits. With timeoutMs 1000 and a first wait returning after 300 ms,
    // about 700 ms remain. A negative timeout acts as 0, giving just one poll.
    const int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    for (;;) {
      char byte = 0;
      const int r = ::recv(s_, &byte, 1, 0);
      if (r == 1) return static_cast<uint8_t>(byte);
      if (r == 0) ClosedByPeer();
      const int error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) RaiseSocketError("recv()", error);
      // left can go below zero when the time runs out between the recv and this check, and that
      // fails at once instead of polling.
      const int64_t left = deadline - NowMs();
      if (left < 0 || !WaitFor(s_, false, left)) {
        throw TcpError(Format("Read timeout (%d ms)", timeoutMs));
      }
    }
  }

  void Close() override {
    if (s_ == INVALID_SOCKET) return;
    ::closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  void RequireConnected() const {
    if (s_ == INVALID_SOCKET) throw TcpError("Not connected");
  }
  // Closes first so that Connected() is false once the exception reaches the caller.
  [[noreturn]] void ClosedByPeer() {
    Close();
    throw TcpError("Connection closed by peer");
  }

  std::string host_;
  uint16_t port_;
  int timeoutMs_;
  bool noDelay_;
  SOCKET s_ = INVALID_SOCKET;
};

}  // namespace

// Only builds the object; no socket exists until Connect is called.
std::unique_ptr<TcpClient> TcpClient::Create(const std::string& host, uint16_t port,
                                             int connectTimeoutMs, bool noDelay) {
  return std::make_unique<Win32TcpClient>(host, port, connectTimeoutMs, noDelay);
}

// Keeps the SOCKET type out of the public header.
struct TcpListener::Impl {
  SOCKET s = INVALID_SOCKET;
  uint16_t port = 0;
};

TcpListener::TcpListener() : impl_(std::make_unique<Impl>()) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) RaiseSocketError("socket()", ::WSAGetLastError());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
      ::listen(s, 4) == SOCKET_ERROR ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == SOCKET_ERROR) {
    // The error is read before closesocket, so that closing cannot replace the code that is
    // reported.
    const int error = ::WSAGetLastError();
    ::closesocket(s);
    RaiseSocketError("listen(127.0.0.1)", error);
  }
  impl_->s = s;
  impl_->port = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
  Close();
}

uint16_t TcpListener::Port() const {
  return impl_->port;
}

std::unique_ptr<TcpClient> TcpListener::Accept(int timeoutMs) {
  if (impl_->s == INVALID_SOCKET) throw TcpError("Listener closed");
  // A timeout returns nullptr rather than throwing. accept runs only after select has reported a
  // pending connection.
  if (!WaitFor(impl_->s, false, timeoutMs)) return nullptr;
  const SOCKET s = ::accept(impl_->s, nullptr, nullptr);
  if (s == INVALID_SOCKET) RaiseSocketError("accept()", ::WSAGetLastError());
  // Every accepted connection gets a fixed 5000 ms limit for its sends.
  return std::make_unique<Win32TcpClient>(s, 5000);
}

// Safe to call repeatedly; the destructor calls it again.
void TcpListener::Close() {
  if (impl_->s == INVALID_SOCKET) return;
  ::closesocket(impl_->s);
  impl_->s = INVALID_SOCKET;
}

}  // namespace tessan::platform
