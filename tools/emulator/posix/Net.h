// Loopback TCP sockets for the printer port and the control channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "posix/Fd.h"

namespace tessan::emu::posix {

// Listens on 127.0.0.1:port (0 = a free port, reported in boundPort).
UniqueFd ListenLoopback(int port, int& boundPort, std::string& error);
// Accepts a pending client, non-blocking and without Nagle's delay; invalid
// when there was none.
UniqueFd AcceptClient(int listenFd);
bool SetNonBlocking(int fd);
// Lets a listening socket keep this many connections waiting to be
// accepted (a burst of pages opening their streams at once).
bool SetBacklog(int listenFd, int backlog);
std::string LastErrorText(const char* what);

// A small blocking client for tests and scripts.
class LoopbackClient {
 public:
  bool Connect(int port);
  bool Send(const uint8_t* data, size_t size);
  bool Send(const std::string& text) {
    return Send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  // Reads until `want` bytes have come or timeoutMs has passed.
  std::string Read(size_t want, int timeoutMs);
  // Reads until a line "ok" or "error: ..." has come (the control channel's
  // reply end) or timeoutMs has passed.
  std::string ReadReply(int timeoutMs);
  // True when the peer closes the connection within timeoutMs.
  bool WaitClosed(int timeoutMs);
  void Close() { fd_.Reset(); }

 private:
  // Reads what is there within timeoutMs; false on end of stream or error.
  bool ReadSome(std::string& into, int timeoutMs);

  UniqueFd fd_;
};

}  // namespace tessan::emu::posix
