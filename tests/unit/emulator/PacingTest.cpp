// The serial line's schedule that --baud paces by: when each byte of a run
// may go, how many are due at a moment, and the rate figures the counters
// report. Pure arithmetic, no clock.
#include <gtest/gtest.h>

#include "core/link/Pacing.h"

namespace tessan::emu::test {
namespace {

// Byte k of a run is due at the first nanosecond by which k + 1 bytes have
// crossed: never a nanosecond early, and with no drift however long the
// run (odd rates leave a remainder on every byte).
TEST(LinePace, SlotsAreTheFirstMomentsTheBytesHaveCrossed) {
  constexpr int64_t kStart = 5000;
  for (long baud : {7L, 2400L, 115200L, 4000000L}) {
    const LinePace pace(baud);
    for (uint64_t k : {0ull, 1ull, 9ull, 11519ull, 123456789ull, 4000000000ull}) {
      const int64_t slot = pace.SlotNs(kStart, k);
      EXPECT_EQ(pace.CrossedBy(kStart, slot), k + 1) << baud << " baud, byte " << k;
      EXPECT_EQ(pace.CrossedBy(kStart, slot - 1), k) << baud << " baud, byte " << k;
    }
  }
  const LinePace pace(115200);
  EXPECT_EQ(pace.SlotNs(0, 0), 86806);                // 86805.6 ns, rounded up
  EXPECT_EQ(pace.SlotNs(0, 11519), 1000000000);       // 11520 bytes: one second exactly
  EXPECT_EQ(pace.CrossedBy(kStart, kStart - 1), 0u);  // before the start
}

// The schedule is fixed at the run's start: a wake-up that comes late owes
// every byte due by then, one on time owes none early, and the run ends
// where it was always going to.
TEST(PacedRun, LateWakeUpsSendEverythingDueAndKeepTheEnd) {
  const LinePace pace(115200);
  PacedRun run(pace, 1000, 10);
  const int64_t end = run.EndNs();
  EXPECT_EQ(end, pace.SlotNs(1000, 9));

  EXPECT_EQ(run.DueBy(pace.SlotNs(1000, 0) - 1), 0u);
  EXPECT_EQ(run.DueBy(pace.SlotNs(1000, 2) + 50000), 3u);  // a wake-up half a byte late
  run.Passed(3);
  EXPECT_EQ(run.DueBy(pace.SlotNs(1000, 2) + 50000), 0u);
  EXPECT_EQ(run.NextSlotNs(), pace.SlotNs(1000, 3));
  EXPECT_EQ(run.LastPassedSlotNs(), pace.SlotNs(1000, 2));

  EXPECT_EQ(run.DueBy(end + 5000000), 7u);  // very late: the rest at once, no more
  run.Passed(7);
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(run.EndNs(), end);
  EXPECT_EQ(run.LastPassedSlotNs(), end);
}

TEST(PacedRun, AnUnpacedLineOwesEverythingAtOnce) {
  const LinePace unpaced(0);
  EXPECT_FALSE(unpaced.Paced());
  PacedRun run(unpaced, 1000, 4);
  EXPECT_EQ(run.DueBy(1001), 4u);
}

TEST(PaceFigures, RateAgainstTheBaud) {
  const struct {
    uint64_t bytes, ns;
    long baud;
    uint64_t perSecond, ppm;
  } cases[] = {
      {11520, 1000000000, 115200, 11520, 1000000},  // the baud exactly
      {11520, 1010000000, 115200, 11406, 990099},   // 1 % of the time lost
      {240, 1000000000, 2400, 240, 1000000},
      {0, 0, 115200, 0, 0},          // nothing paced
      {100, 1000, 0, 100000000, 0},  // an unpaced line has no baud to measure against
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesPerSecond(c.bytes, c.ns), c.perSecond) << c.bytes << " in " << c.ns;
    EXPECT_EQ(PpmOfBaud(c.bytes, c.ns, c.baud), c.ppm) << c.bytes << " in " << c.ns;
  }
}

}  // namespace
}  // namespace tessan::emu::test
