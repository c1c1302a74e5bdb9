// The timing of a serial line, for a transport that sends and hears at the
// pace of one (tessan-emu --baud): ten bits a byte (start bit, eight data
// bits, stop bit) at the baud.
//
// Bytes that follow each other on the line form a run whose schedule is
// fixed at its start: byte k has crossed the line (k + 1) byte times after
// the run began, and may be sent (or heard) then and no earlier. A wake-up
// that comes late owes every byte already due, all at once, and the
// schedule is never started again from the late moment, so however the
// wake-ups fall the run as a whole keeps the baud.
//
// Times are nanoseconds of a monotonic clock. Nothing here reads a clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessan::emu {

class LinePace {
 public:
  // 0: an unpaced line, where nothing waits.
  explicit LinePace(long baud = 0);

  bool Paced() const { return baud_ > 0; }
  long Baud() const { return baud_; }
  // When byte `index` (from 0) of a run begun at `startNs` has crossed the
  // line: (index + 1) x 10 / baud seconds after the start, rounded up to
  // the nanosecond so that it is never early.
  int64_t SlotNs(int64_t startNs, uint64_t index) const;
  // How many bytes of such a run have crossed the line by `nowNs`.
  uint64_t CrossedBy(int64_t startNs, int64_t nowNs) const;

 private:
  long baud_ = 0;
};

// One run of bytes on the line, sent or heard back to back.
class PacedRun {
 public:
  PacedRun(const LinePace& pace, int64_t startNs, size_t size)
      : pace_(pace), startNs_(startNs), size_(size) {}

  // How many of the bytes not yet passed are due by `nowNs`: all whose
  // slot has come.
  size_t DueBy(int64_t nowNs) const;
  // The bytes that went (or were heard).
  void Passed(size_t count) { passed_ += count; }
  bool Finished() const { return passed_ >= size_; }
  bool NextIsLast() const { return passed_ + 1 == size_; }
  size_t PassedCount() const { return passed_; }
  // When the next byte is due.
  int64_t NextSlotNs() const { return pace_.SlotNs(startNs_, passed_); }
  // When the last byte that passed was due (the start before any).
  int64_t LastPassedSlotNs() const {
    return passed_ == 0 ? startNs_ : pace_.SlotNs(startNs_, passed_ - 1);
  }
  // When the last byte is due: the line is free from then on.
  int64_t EndNs() const { return size_ == 0 ? startNs_ : pace_.SlotNs(startNs_, size_ - 1); }
  int64_t StartNs() const { return startNs_; }
  size_t Size() const { return size_; }

 private:
  LinePace pace_;
  int64_t startNs_;
  size_t size_;
  size_t passed_ = 0;
};

// What paced bytes achieved: `bytes` that took `ns` from the start of their
// runs until their last bytes had passed. Bytes per second, and that rate
// against what the baud allows (baud / 10) in millionths: 1000000 is the
// baud exactly; a line paced as it should be never exceeds it. 0 when
// nothing was paced.
uint64_t BytesPerSecond(uint64_t bytes, uint64_t ns);
uint64_t PpmOfBaud(uint64_t bytes, uint64_t ns, long baud);

}  // namespace tessan::emu
