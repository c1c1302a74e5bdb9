#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <thread>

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
    DateTimeParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    p.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return TryEncodeDateTime(p).value_or(0.0);
  }

  int64_t MonotonicMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  void SleepMs(int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace tessan::platform
