/*
 * Windows implementation of the clock. Now encodes the local time as a TDateTime, falling back to
 * 0.0 if encoding fails. MonotonicMs counts milliseconds since boot, and SleepMs ignores zero or
 * negative waits. SystemClock hands out one shared instance created on first use.
 */
#include "platform/Clock.h"

#include "platform/win32/LocalTime.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

class WinClock final : public Clock {
 public:
  TDateTime Now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return TryEncodeDateTime(PartsOf(st)).value_or(0.0);
  }

  int64_t MonotonicMs() override { return static_cast<int64_t>(GetTickCount64()); }

  void SleepMs(int64_t ms) override {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
  }
};

}  // namespace

Clock& SystemClock() {
  static WinClock clock;
  return clock;
}

}  // namespace tessan::platform
