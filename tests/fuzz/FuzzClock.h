// Virtual time for the fuzz targets: sleeps advance it, nothing waits, so a
// 45-second link timeout costs no real time and every run is repeatable.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace tessan::fuzz {

class FuzzClock final : public platform::Clock {
 public:
  TDateTime Now() override { return 46361.5 + static_cast<double>(ms_) / 86400000.0; }
  int64_t MonotonicMs() override { return ms_; }
  void SleepMs(int64_t ms) override { ms_ += ms > 0 ? ms : 0; }

 private:
  int64_t ms_ = 0;
};

}  // namespace tessan::fuzz
