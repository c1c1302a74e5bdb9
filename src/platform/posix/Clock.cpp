/*
 * A POSIX clock with local wall time for dates, a steady clock for time limits, and thread sleeps.
 */
#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/posix/LocalTime.h"

namespace tessan::platform {
namespace {

class PosixClock final : public Clock {
 public:
  TDateTime Now() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    // Milliseconds come from the microseconds; a time that cannot be encoded gives 0.0.
    return TryEncodeDateTime(PartsOf(local, static_cast<int>(tv.tv_usec / 1000))).value_or(0.0);
  }

  int64_t MonotonicMs() override {
    using namespace std::chrono;
    // steady_clock does not jump when the wall clock is set, so deadlines measured on it hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  void SleepMs(int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  void SleepUs(int64_t us) override {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
};

}  // namespace

Clock& SystemClock() {
  // One instance, built on the first call, is shared by every caller.
  static PosixClock clock;
  return clock;
}

}  // namespace tessan::platform
