/*
 * Makes a pseudo-terminal pair that stands in for a serial line. The driver opens the terminal
 * side by its path, found through the TESSAN_COM<n> variable set by BindAsComPort. The test writes
 * and reads the master side. The constructor does all the setup and stops at the first failure,
 * storing a message with the system's error text so Ok turns false. The terminal side is set raw
 * so bytes pass unchanged. The master is made non-blocking so Write and Read pace themselves with
 * poll.
 */
#include "platform/PseudoTerminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "base/Text.h"

namespace tessan::platform {

struct PseudoTerminal::Impl {
  int master = -1;
  // Held open so the pair survives while the driver closes and reopens its side.
  int terminal = -1;
  std::string path;
  std::string error;
};

PseudoTerminal::PseudoTerminal() : impl_(std::make_unique<Impl>()) {
  // The message reads errno, so fail must be called right after the call that failed.
  auto fail = [this](const char* what) {
    impl_->error =
        Format("%s: %s", what, std::error_code(errno, std::generic_category()).message().c_str());
  };
  impl_->master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (impl_->master < 0) {
    fail("posix_openpt");
    return;
  }
  char name[128] = {};
  // grantpt and unlockpt must succeed before the terminal side can be opened by its name.
  if (::grantpt(impl_->master) != 0 || ::unlockpt(impl_->master) != 0 ||
      ::ptsname_r(impl_->master, name, sizeof name) != 0) {
    fail("ptsname");
    return;
  }
  impl_->path = name;
  impl_->terminal = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (impl_->terminal < 0) {
    fail("open");
    return;
  }
  // Raw mode stops the line discipline from echoing, buffering lines or translating carriage
  // returns. A failing tcgetattr leaves the settings as they are and records no error.
  termios tio{};
  if (::tcgetattr(impl_->terminal, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(impl_->terminal, TCSANOW, &tio);
  }
  ::fcntl(impl_->master, F_SETFL, ::fcntl(impl_->master, F_GETFL, 0) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  if (impl_->terminal >= 0) ::close(impl_->terminal);
  if (impl_->master >= 0) ::close(impl_->master);
}

bool PseudoTerminal::Ok() const {
  return impl_->error.empty();
}
const std::string& PseudoTerminal::Error() const {
  return impl_->error;
}
const std::string& PseudoTerminal::DevicePath() const {
  return impl_->path;
}

bool PseudoTerminal::BindAsComPort(int portNumber) const {
  // For example, port 3 sets TESSAN_COM3 to this device's path. This fails when construction
  // failed or setenv fails.
  return Ok() && ::setenv(Format("TESSAN_COM%d", portNumber).c_str(), impl_->path.c_str(), 1) == 0;
}

void PseudoTerminal::UnbindComPort(int portNumber) {
  ::unsetenv(Format("TESSAN_COM%d", portNumber).c_str());
}

bool PseudoTerminal::Write(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Writes until every byte is out. When the master is full, poll waits up to one second for
    // room. A timeout or any other error returns false with part of the bytes possibly written.
    const ssize_t w = ::write(impl_->master, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{impl_->master, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> PseudoTerminal::Read(size_t maxBytes, int timeoutMs) {
  std::vector<uint8_t> out;
  pollfd p{impl_->master, POLLIN, 0};
  // Waits up to timeoutMs for the first byte and returns empty if none comes. It then reads in
  // pieces of at most 256 bytes until maxBytes is reached or input stops. For example, a maxBytes
  // of 300 asks for 256 and then 44.
  if (::poll(&p, 1, timeoutMs) <= 0) return out;
  while (out.size() < maxBytes) {
    uint8_t buffer[256];
    const size_t want = std::min(sizeof buffer, maxBytes - out.size());
    const ssize_t r = ::read(impl_->master, buffer, want);
    if (r <= 0) {
      // Give bytes still on their way through the terminal a moment.
      if (r < 0 && errno == EAGAIN && ::poll(&p, 1, 20) > 0) continue;
      break;
    }
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

}  // namespace tessan::platform
