/*
 * A self-pipe turns SIGINT and SIGTERM into input: the handler writes one byte to a non-blocking
 * pipe, which makes Fd() readable. The destructor restores default handling and closes both ends.
 */
#include "posix/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tessan::emu::posix {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
}

}  // namespace

StopSignals::StopSignals() {
  // If the pipe cannot be made, both ends stay -1, so the handler's write simply fails and Fd()
  // returns -1.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int StopSignals::Fd() const {
  return g_pipe[0];
}

}  // namespace tessan::emu::posix
