/*
 * Creates a pseudo-terminal pair, puts the slave in raw mode, and points a symbolic link at the
 * slave, which the destructor removes. The master is made non-blocking for a poll loop, and a
 * slave descriptor stays open beside it.
 */
#include "posix/Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "posix/Net.h"

namespace tessan::emu::posix {

bool Pty::Open(const std::string& link, std::string& error) {
  // grantpt and unlockpt must succeed before the slave can be opened. O_NOCTTY keeps the terminal
  // from becoming this process's controlling terminal.
  master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_.Valid() || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) {
    error = LastErrorText("posix_openpt");
    return false;
  }
  char name[PATH_MAX] = {};
  if (::ptsname_r(master_.Get(), name, sizeof name) != 0) {
    error = LastErrorText("ptsname");
    return false;
  }
  slavePath_ = name;
  slaveHold_.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slaveHold_.Valid()) {
    error = LastErrorText("open pty slave");
    return false;
  }
  // Raw from the start: an echoing line discipline would send the printer's
  // own answers back to it.
  termios t{};
  if (::tcgetattr(slaveHold_.Get(), &t) != 0) {
    error = LastErrorText("tcgetattr");
    return false;
  }
  ::cfmakeraw(&t);
  if (::tcsetattr(slaveHold_.Get(), TCSANOW, &t) != 0 || !SetNonBlocking(master_.Get())) {
    error = LastErrorText("tcsetattr");
    return false;
  }
  struct stat st {};
  // lstat looks at the link itself, not its target. Any other file at the path stops Open rather
  // than being deleted.
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(link.c_str());
  }
  if (::symlink(name, link.c_str()) != 0) {
    error = LastErrorText(("symlink " + link).c_str());
    return false;
  }
  // This is set only on success, so the destructor touches only a link that Open created.
  link_ = link;
  return true;
}

Pty::~Pty() {
  if (link_.empty()) return;
  // Remove the link only while it still names our slave.
  char target[PATH_MAX] = {};
  // readlink does not null-terminate, so only n bytes are compared. A link repointed elsewhere is
  // left alone.
  const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath_) ::unlink(link_.c_str());
}

}  // namespace tessan::emu::posix
