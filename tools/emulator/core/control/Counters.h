// Traffic and command counters, read and reset through the control channel
// so that a test can tell what the driver really did (how many frames, how
// many repeats, which commands).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessan::emu {

// One exchange or link event of the recent traffic: a command the printer
// answered (its code and device error), or what happened on the line (a
// damaged frame, a fault that fired).
struct TrafficEntry {
  double time = 0;  // the host's clock (TDateTime)
  uint16_t code = 0;
  uint8_t error = 0;
  std::string event;  // empty for a command
};

inline constexpr size_t kTrafficKept = 50;

struct Counters {
  uint64_t framesReceived = 0;  // well-formed request frames, both protocols
  uint64_t badFrames = 0;       // checksum errors, broken stuffing, impossible lengths
  uint64_t enqReceived = 0;
  uint64_t naksSent = 0;
  uint64_t answersResent = 0;  // on ENQ (old) or a repeated sequence number (alternative)
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t connections = 0;
  uint64_t faultsFired = 0;
  std::map<uint16_t, uint64_t> executed;  // command code -> times answered
  std::deque<TrafficEntry> recent;        // the last kTrafficKept, oldest first

  // The line's pace (--baud; 0 unpaced), which a reset keeps, and what the
  // paced bytes achieved each way: how many, and the nanoseconds they took
  // from the start of their runs on the schedule until their last byte was
  // sent or heard. Late wake-ups show as a rate below the baud's.
  long baud = 0;
  uint64_t pacedBytesOut = 0;
  uint64_t pacedNsOut = 0;
  uint64_t pacedBytesIn = 0;
  uint64_t pacedNsIn = 0;

  uint64_t Executed(uint16_t code) const {
    auto it = executed.find(code);
    return it == executed.end() ? 0 : it->second;
  }
  uint64_t ExecutedTotal() const;
  void Note(TrafficEntry entry) {
    recent.push_back(std::move(entry));
    if (recent.size() > kTrafficKept) recent.pop_front();
  }
  // Name/value pairs in a fixed order; commands as "cmd-11", "cmd-FF01".
  std::vector<std::pair<std::string, uint64_t>> List() const;
  void Reset() {
    const long kept = baud;
    *this = Counters{};
    baud = kept;
  }
};

}  // namespace tessan::emu
