#include "platform/Clock.h"

#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

class WinClock final : public Clock {
 public:
  TDateTime Now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    DateTimeParts p;
    p.year = st.wYear;
    p.month = st.wMonth;
    p.day = st.wDay;
    p.hour = st.wHour;
    p.minute = st.wMinute;
    p.second = st.wSecond;
    p.millisecond = st.wMilliseconds;
    return TryEncodeDateTime(p).value_or(0.0);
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
