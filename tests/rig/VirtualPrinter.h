// One virtual printer inside the test process: the emulator's core (model,
// faults, counters, control channel) on the rig's virtual clock, without
// sockets. Connections to it are pipes (PipeClient) that hand it bytes at
// the virtual now. It also remembers, in order, the command codes it
// executed, so that a test can learn the sequence a driver call sends and
// where in it a fault first fired, and it can run a test's action at the
// moment a fault fires (a second fault armed from there, a document made
// behind the driver's back).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Emulator.h"
#include "platform/Clock.h"

namespace tessan::rig {

class VirtualPrinter {
 public:
  VirtualPrinter(platform::Clock& clock, uint64_t seed = 1);
  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

  emu::Emulator& Core() { return emulator_; }

  // Runs a control-channel command; returns its data lines. Throws
  // std::runtime_error on "error: ...".
  std::vector<std::string> Control(const std::string& command);
  // A state key's value ("get KEY"), as text.
  std::string Get(const std::string& key);
  // The counters by name ("faults-fired", "cmd-FF45", ...).
  std::map<std::string, int64_t> Counters();

  // A fresh connection to the printer.
  std::unique_ptr<emu::LinkSession> NewSession() { return emulator_.NewSession(); }
  // Hands received bytes to a session and notes the commands they made the
  // printer execute.
  emu::Output Receive(emu::LinkSession& session, const uint8_t* data, size_t size, int64_t nowMs);
  // Bytes the transport sent on the printer's behalf.
  void CountSent(size_t bytes) { emulator_.Stats().bytesOut += bytes; }

  // Command codes executed since the last ForgetExecuted(), oldest first.
  const std::vector<uint16_t>& Executed() const { return executed_; }
  void ForgetExecuted();

  // Runs once, right after the next fault fires (inside the bytes that
  // made it fire, before the printer hears anything else).
  void OnNextFault(std::function<void(VirtualPrinter&)> action) { onFault_ = std::move(action); }
  // When a fault first fired since ForgetExecuted(): the virtual time, and
  // how many commands had been executed then (the faulted one included
  // when it ran). Negative when none fired.
  int64_t FirstFaultAtMs() const { return firstFaultAtMs_; }
  int FirstFaultAfter() const { return firstFaultAfter_; }

  // Runs a request on a connection of its own, as another program on the
  // same printer would: the old framing with the administrator's password.
  void RunForeignCommand(uint16_t code, const std::vector<uint8_t>& parameters = {});

 private:
  platform::Clock& clock_;
  emu::Emulator emulator_;
  std::vector<uint16_t> executed_;
  std::function<void(VirtualPrinter&)> onFault_;
  int64_t firstFaultAtMs_ = -1;
  int firstFaultAfter_ = -1;
};

}  // namespace tessan::rig
