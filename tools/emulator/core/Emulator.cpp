/*
 * Builds one printer's parts in declaration order, so ctx_ binds the counters, faults, model and
 * memory once they exist, and counts each handed-out session as a connection.
 */
#include "core/Emulator.h"

namespace tessan::emu {

Emulator::Emulator(platform::Clock& clock, ProtocolChoice protocol, uint64_t seed,
                   int frameTimeoutMs)
    : clock_(clock),
      faults_(seed),
      model_(clock),
      ctx_{model_, faults_, counters_, memory_},
      protocol_(protocol),
      frameTimeoutMs_(frameTimeoutMs) {}

std::unique_ptr<LinkSession> Emulator::NewSession() {
  ++counters_.connections;
  return std::make_unique<LinkSession>(ctx_, protocol_, frameTimeoutMs_);
}

}  // namespace tessan::emu
