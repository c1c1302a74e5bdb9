// One emulated printer: its model and state, the fault plan, the counters,
// and the sessions that transports open on it. The transports (posix/) own
// the sockets; everything here is plain data and byte handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/control/Counters.h"
#include "core/link/Faults.h"
#include "core/link/LinkContext.h"
#include "core/link/LinkSession.h"
#include "core/model/PrinterModel.h"
#include "platform/Clock.h"

namespace tessan::emu {

class Emulator {
 public:
  Emulator(platform::Clock& clock, ProtocolChoice protocol, uint64_t seed,
           int frameTimeoutMs = kDefaultFrameTimeoutMs);

  platform::Clock& Clock() { return clock_; }
  PrinterModel& Model() { return model_; }
  Counters& Stats() { return counters_; }
  FaultInjector& Faults() { return faults_; }

  // A fresh link for a new connection; the printer behind it is shared.
  std::unique_ptr<LinkSession> NewSession();

  // Runs one control-channel line and returns the reply: data lines, then a
  // last line "ok" or "error: <reason>", each ending in a line feed.
  std::string Control(std::string_view line);
  bool QuitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }

 private:
  platform::Clock& clock_;
  Counters counters_;
  FaultInjector faults_;
  PrinterModel model_;
  ExchangeMemory memory_;
  LinkContext ctx_;
  ProtocolChoice protocol_;
  int frameTimeoutMs_;
  bool quit_ = false;
};

}  // namespace tessan::emu
