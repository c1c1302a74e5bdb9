/*
 * Reset closes any descriptor it holds before taking the new one.
 */
#include "posix/Fd.h"

#include <unistd.h>

namespace tessan::emu::posix {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace tessan::emu::posix
