// The printer behind the framings: takes a request body (command bytes,
// password, parameters), checks the password, runs the command's handler and
// returns the answer body (command bytes echoed, device error code, data).
#pragma once

#include <cstdint>

#include "core/Bytes.h"
#include "core/model/PrinterState.h"
#include "platform/Clock.h"

namespace tessan::emu {

class PrinterModel {
 public:
  explicit PrinterModel(platform::Clock& clock) : clock_(clock) {}

  PrinterState& State() { return state_; }
  const PrinterState& State() const { return state_; }

  // Executes one request. The answer always echoes the command bytes and
  // carries an error code; unknown commands get 0x37, a wrong password 0x4F.
  Bytes Execute(const Bytes& request);

  // The printer's clock: the host's local time shifted by the state's offset.
  TDateTime DeviceTime() const;
  // The clock prints run on.
  int64_t NowMs() const { return clock_.MonotonicMs(); }
  // The host's own clock, whatever the printer's says.
  TDateTime HostTime() const { return clock_.Now(); }

  // Moves the printer on to now: prints that are through end. Every
  // request and every control command does this first, so that what they
  // see is the printer of this moment.
  void Advance();

  // Back to the factory state with an empty tape; the configured print
  // lengths and the tape's listener stay.
  void ResetState();

  // The answer body of a request refused with a device error unexecuted.
  static Bytes Refusal(const Bytes& request, uint8_t deviceError);

  // Command code of a request body: one byte, or 0xFF and a sub-command
  // byte. 0 for an empty body.
  static uint16_t CommandCode(const Bytes& body);

  // Number (1..30) of the operator whose password this is; the lowest row of
  // table 2 wins when two operators share a password. 0 when nobody's.
  int OperatorOf(uint32_t password) const;

 private:
  platform::Clock& clock_;
  PrinterState state_;
};

}  // namespace tessan::emu
