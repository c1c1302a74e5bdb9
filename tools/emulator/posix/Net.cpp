#include "posix/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessan::emu::posix {

// This reads errno when it is called, so call it straight after the failing system call.
std::string LastErrorText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool SetBacklog(int listenFd, int backlog) {
  // listen() again on a listening socket only changes its backlog.
  return ::listen(listenFd, backlog) == 0;
}

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A steady clock, so a wall-clock change cannot stretch or cut short a deadline.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

UniqueFd ListenLoopback(int port, int& boundPort, std::string& error) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = LastErrorText("socket");
    return {};
  }
  // SO_REUSEADDR lets a quick restart bind a port still held in TIME_WAIT by an earlier run.
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = Loopback(port);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = LastErrorText("bind 127.0.0.1");
    return {};
  }
  // The backlog starts at 4, and SetBacklog can raise it later. The socket is made non-blocking so
  // that an accept with nothing pending returns at once.
  if (::listen(fd.Get(), 4) != 0 || !SetNonBlocking(fd.Get())) {
    error = LastErrorText("listen");
    return {};
  }
  // With port 0 the kernel picks the port, and getsockname reads the chosen one back into
  // boundPort.
  socklen_t len = sizeof a;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &len);
  boundPort = ntohs(a.sin_port);
  return fd;
}

UniqueFd AcceptClient(int listenFd) {
  // accept4 sets the close-on-exec and non-blocking flags in the same call. On the non-blocking
  // listener it fails when nothing is pending, which leaves the result invalid.
  UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (fd.Valid()) {
    const int on = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

// Any earlier connection is closed by Reset. On failure the new socket is closed too, so the
// client is left unconnected.
bool LoopbackClient::Connect(int port) {
  fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd_.Valid()) return false;
  sockaddr_in a = Loopback(port);
  if (::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    fd_.Reset();
    return false;
  }
  const int on = 1;
  ::setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

// Loops because send may take only part of the buffer, and EINTR retries. MSG_NOSIGNAL turns a
// closed peer into an error instead of SIGPIPE.
bool LoopbackClient::Send(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd_.Get(), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool LoopbackClient::ReadSome(std::string& into, int timeoutMs) {
  pollfd p{fd_.Get(), POLLIN, 0};
  // A negative timeout becomes 0, an immediate check. A timeout returns true with nothing
  // appended, and a poll error returns false.
  const int r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
  if (r <= 0) return r == 0;
  char buf[4096];
  const ssize_t n = ::recv(fd_.Get(), buf, sizeof buf, 0);
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

// The result can be shorter than `want` after a timeout or close, and it can be longer, because
// one recv takes up to 4096 bytes.
std::string LoopbackClient::Read(size_t want, int timeoutMs) {
  std::string got;
  const int64_t end = NowMs() + timeoutMs;
  while (got.size() < want) {
    const int64_t left = end - NowMs();
    if (left <= 0 || !ReadSome(got, static_cast<int>(left))) break;
  }
  return got;
}

std::string LoopbackClient::ReadReply(int timeoutMs) {
  std::string got;
  const int64_t end = NowMs() + timeoutMs;
  for (;;) {
    // The search starts at size-2, which skips the trailing newline. For example, "x\nok\n" gives
    // rfind('\n', 3) = 1, so the tail is "ok\n" and reading stops.
    const size_t lastLine = got.size() >= 2 ? got.rfind('\n', got.size() - 2) : std::string::npos;
    const std::string tail = lastLine == std::string::npos ? got : got.substr(lastLine + 1);
    if (!got.empty() && got.back() == '\n' && (tail == "ok\n" || tail.rfind("error", 0) == 0)) {
      break;
    }
    const int64_t left = end - NowMs();
    if (left <= 0 || !ReadSome(got, static_cast<int>(left))) break;
  }
  return got;
}

bool LoopbackClient::WaitClosed(int timeoutMs) {
  const int64_t end = NowMs() + timeoutMs;
  std::string ignored;
  while (NowMs() < end) {
    pollfd p{fd_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(end - NowMs())) <= 0) continue;
    char buf[256];
    const ssize_t n = ::recv(fd_.Get(), buf, sizeof buf, 0);
    // Bytes that arrive are discarded. recv returning 0 (end of stream) or an error counts as
    // closed.
    if (n <= 0) return true;
  }
  return false;
}

}  // namespace tessan::emu::posix
