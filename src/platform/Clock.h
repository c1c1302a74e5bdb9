// Wall clock, monotonic clock and sleep behind one interface, so that tests
// can run the driver's long waits (link timeouts, print wait, Z report, log
// dates) in virtual time.
#pragma once

#include <cstdint>

#include "base/DateTime.h"

namespace tessan::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time.
  virtual TDateTime Now() = 0;
  // Milliseconds from an arbitrary origin; never goes backwards.
  virtual int64_t MonotonicMs() = 0;
  virtual void SleepMs(int64_t ms) = 0;
  // A short sleep (a few byte times of a serial line) as precise as the
  // system allows; a clock without a finer one sleeps whole milliseconds.
  virtual void SleepUs(int64_t us) { SleepMs((us + 999) / 1000); }
};

// The real clock of the machine.
Clock& SystemClock();

}  // namespace tessan::platform
