/*
 * Builds a line stamp from a wall reading taken once per wall second and moved on by the monotonic
 * clock in between; unless the second changes, only the three millisecond digits are rewritten.
 */
#include "fpCommon/log/LogStamp.h"

#include "base/DateTime.h"

namespace tessan {
namespace {

constexpr int64_t kMsPerSecond = 1000;

// A moment of the driver's date-time type as whole milliseconds, rounded as
// the formatter rounds; moments before 1899-12-30 count as that day.
int64_t WallMs(TDateTime value) {
  int64_t days = 0;
  int64_t msOfDay = 0;
  SplitDateTime(value < 0 ? 0 : value, days, msOfDay);
  return days * kMsPerDay + msOfDay;
}

TDateTime FromWallMs(int64_t ms) {
  const int64_t days = ms / kMsPerDay;
  return static_cast<double>(days) +
         static_cast<double>(ms % kMsPerDay) / static_cast<double>(kMsPerDay);
}

}  // namespace

std::string_view TLogStamp::Render(platform::Clock& clock) {
  const int64_t monotonic = clock.MonotonicMs();
  int64_t wall = 0;
  // A new wall reading comes at the end of the read second, on the first call, or when the
  // monotonic clock went backwards.
  if (!synced_ || monotonic >= syncUntil_ || monotonic < syncMonotonic_) {
    wall = WallMs(clock.Now());
    if (synced_ && wall < last_ && last_ - wall < kMsPerSecond) wall = last_;
    synced_ = true;
    syncMonotonic_ = monotonic;
    syncWall_ = wall;
    // For example, a wall reading at 12.345 s keeps this sync for 655 ms more, up to the next
    // whole second.
    syncUntil_ = monotonic + kMsPerSecond - wall % kMsPerSecond;
  } else {
    wall = syncWall_ + (monotonic - syncMonotonic_);
  }
  last_ = wall;
  const int64_t second = wall / kMsPerSecond;
  if (second != second_) {
    second_ = second;
    text_ = FormatDateTime("yyyy.mm.dd hh:nn:ss.zzz", FromWallMs(wall));
  }
  const auto ms = static_cast<int>(wall % kMsPerSecond);
  // The last three characters are the zzz milliseconds of the format.
  const size_t at = text_.size() - 3;
  text_[at] = static_cast<char>('0' + ms / 100);
  text_[at + 1] = static_cast<char>('0' + ms / 10 % 10);
  text_[at + 2] = static_cast<char>('0' + ms % 10);
  return text_;
}

}  // namespace tessan
