// The time stamp of a log line, "yyyy.mm.dd hh:nn:ss.zzz", made cheaply.
// The wall clock is read and the date and time formatted once a second;
// within the second, the milliseconds come from the monotonic clock and
// cost three digits. Lines come in bursts, so a busy log reads the local
// time a few times a second instead of a few thousand.
//
// A change of the wall clock (set by hand or by the network) shows from the
// next second on. The two clocks drift apart a little, so a reading of the
// wall clock may fall a few milliseconds behind the last stamp: such a step
// back is held at the last stamp, so that lines keep their stamps in order;
// a step back of a second or more is a real change and is followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace tessan {

class TLogStamp {
 public:
  // The stamp for the clock's present moment. The text stays valid until
  // the next call. Not thread-safe: the log renders its stamps under its
  // own lock, in the order of its lines.
  std::string_view Render(platform::Clock& clock);

 private:
  bool synced_ = false;
  int64_t syncMonotonic_ = 0;  // the monotonic clock when the wall clock was read
  int64_t syncWall_ = 0;       // what it read, in milliseconds since 1899-12-30
  int64_t syncUntil_ = 0;      // the monotonic moment the read second is over
  int64_t last_ = 0;           // the last stamp given, in wall milliseconds
  int64_t second_ = -1;        // the second the kept text belongs to
  std::string text_;           // "yyyy.mm.dd hh:nn:ss.zzz"
};

}  // namespace tessan
