// The emulator's event loop: the printer's TCP port and pseudo-terminal, the
// control channel, output pacing and injected pauses, on one thread with
// poll. Only this layer touches sockets, terminals and signals.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Emulator.h"
#include "core/link/Trace.h"

namespace tessan::emu::posix {

struct ServerConfig {
  std::optional<int> tcpPort;
  std::optional<std::string> ptyLink;
  std::optional<int> controlPort;
  long baud = 0;  // 0 = no pacing
};

class Server {
 public:
  Server(Emulator& emulator, Trace& trace, ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the ports and creates the pseudo-terminal; false with a reason.
  bool Open(std::string& error);
  int TcpPort() const;      // -1 when not listening
  int ControlPort() const;  // -1 when not listening
  std::string PtyPath() const;

  // Serves until the control command "quit", Stop(), or `stopFd` (when not
  // -1) becomes readable.
  void Run(int stopFd = -1);
  // May be called from any thread.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::emu::posix
