/*
 * Lists the counters that the control channel's "counters" command prints. The fixed traffic
 * counters come first, then the derived totals and paced rates, then one entry for each command
 * code that was answered.
 */
#include "core/control/Counters.h"

#include "base/Text.h"
#include "core/link/Pacing.h"

namespace tessan::emu {

// Sums every code's count in executed. List reports the sum as "commands-executed".
uint64_t Counters::ExecutedTotal() const {
  uint64_t total = 0;
  for (const auto& [code, n] : executed)
    total += n;
  return total;
}

std::vector<std::pair<std::string, uint64_t>> Counters::List() const {
  std::vector<std::pair<std::string, uint64_t>> list = {
      {"frames-received", framesReceived},
      {"bad-frames", badFrames},
      {"enq-received", enqReceived},
      {"naks-sent", naksSent},
      {"answers-resent", answersResent},
      {"bytes-in", bytesIn},
      {"bytes-out", bytesOut},
      {"connections", connections},
      {"faults-fired", faultsFired},
      {"commands-executed", ExecutedTotal()},
      {"baud", static_cast<uint64_t>(baud)},
      {"paced-bytes-out", pacedBytesOut},
      {"paced-rate-out", BytesPerSecond(pacedBytesOut, pacedNsOut)},
      {"paced-rate-out-ppm", PpmOfBaud(pacedBytesOut, pacedNsOut, baud)},
      {"paced-bytes-in", pacedBytesIn},
      {"paced-rate-in", BytesPerSecond(pacedBytesIn, pacedNsIn)},
      {"paced-rate-in-ppm", PpmOfBaud(pacedBytesIn, pacedNsIn, baud)},
  };
  // executed is a std::map, so the codes come in ascending order, "cmd-11" before "cmd-FF01".
  // Codes above 0xFF get four hex digits and the rest get two.
  for (const auto& [code, n] : executed) {
    list.emplace_back("cmd-" + HexU(code, code > 0xFF ? 4 : 2), n);
  }
  return list;
}

}  // namespace tessan::emu
