// One virtual printer inside the test process: the emulator's core (model,
// faults, counters, control channel) on the rig's virtual clock, without
// sockets. Connections to it are pipes (PipeClient) that hand it bytes at
// the virtual now. It also remembers, in order, the command codes it
// executed, so that a test can learn the sequence a driver call sends.
#pragma once

#include <cstdint>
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
  void ForgetExecuted() { executed_.clear(); }

 private:
  emu::Emulator emulator_;
  std::vector<uint16_t> executed_;
};

}  // namespace tessan::rig
