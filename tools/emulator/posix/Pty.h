// A pseudo-terminal standing in for the printer's serial port: the emulator
// works the master side, the driver opens the slave (through a symbolic link
// such as build/ttyTESSAN, or wine's dosdevices/comN).
#pragma once

#include <string>

#include "posix/Fd.h"

namespace tessan::emu::posix {

class Pty {
 public:
  Pty() = default;
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Creates the pair in raw mode and links `link` to the slave. An existing
  // symbolic link at that path is replaced; any other file is an error.
  bool Open(const std::string& link, std::string& error);

  int MasterFd() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  UniqueFd master_;
  // Kept open so that the master never sees a hang-up while the driver has
  // the port closed; bytes written meanwhile wait in the slave's buffer.
  UniqueFd slaveHold_;
  std::string slavePath_;
  std::string link_;
};

}  // namespace tessan::emu::posix
