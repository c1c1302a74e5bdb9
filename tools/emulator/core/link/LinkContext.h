// What both framings work with: the printer that executes requests, the
// fault plan and the counters. One of each per emulator, shared by all of
// its connections.
#pragma once

#include <cstdint>
#include <optional>

#include "core/Bytes.h"
#include "core/control/Counters.h"
#include "core/link/Faults.h"
#include "core/model/PrinterModel.h"

namespace tessan::emu {

// What the printer remembers of its last exchange. It belongs to the
// printer, not to a connection: a driver that reconnects (TCP drops the
// connection after a timeout) still gets the answer of a command the printer
// already executed instead of running it again.
struct ExchangeMemory {
  // Old protocol: the last answer frame, until the driver acknowledges it.
  std::optional<Bytes> oldPending;
  // Alternative protocol: the last executed request and its answer.
  struct AltStored {
    uint16_t sequence;
    Bytes request;
    Bytes answer;
  };
  std::optional<AltStored> altLast;
};

struct LinkContext {
  PrinterModel& model;
  FaultInjector& faults;
  Counters& counters;
  ExchangeMemory& memory;

  // Has the printer execute a request, counted by its command code and
  // noted in the recent traffic with its device error.
  Bytes Execute(const Bytes& request) {
    const uint16_t code = PrinterModel::CommandCode(request);
    ++counters.executed[code];
    Bytes answer = model.Execute(request);
    const size_t errorAt = code > 0xFF ? 2 : 1;
    counters.Note(
        {model.HostTime(), code, errorAt < answer.size() ? answer[errorAt] : uint8_t{0}, {}});
    return answer;
  }

  // The faults of a request frame that arrived whole in a framing, those
  // that fired counted and noted.
  FrameFaults DecideFaults(const Bytes& request, Framing framing) {
    const uint16_t code = PrinterModel::CommandCode(request);
    FrameFaults decided = faults.OnFrame(code, framing);
    counters.faultsFired += static_cast<uint64_t>(decided.fired);
    for (const char* kind : decided.kinds)
      counters.Note({model.HostTime(), code, 0, std::string("fault ") + kind});
    return decided;
  }

  // A frame that could not be taken: counted and noted.
  void BadFrame(const char* why) {
    ++counters.badFrames;
    counters.Note({model.HostTime(), 0, 0, why});
  }
};

// A partial frame is abandoned when the next byte takes longer than this.
inline constexpr int kDefaultFrameTimeoutMs = 1000;

}  // namespace tessan::emu
