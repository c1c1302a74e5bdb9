// SIGINT and SIGTERM turned into a readable descriptor, so the event loop
// sees them like any other input and shuts down cleanly. SIGPIPE is ignored:
// a client that vanishes shows up as a failed write instead.
#pragma once

namespace tessan::emu::posix {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a stop signal has come.
  int Fd() const;
};

}  // namespace tessan::emu::posix
