// The virtual printer for integration tests. Natively each test starts its
// own tessan-emu on free loopback ports (and a pseudo-terminal when asked);
// under wine the test attaches to the one that the wrapper script started
// outside, whose coordinates it finds in the environment:
//   TESSAN_EMU_TCP      its TCP port on 127.0.0.1
//   TESSAN_EMU_CONTROL  its control port
//   TESSAN_EMU_COM      the COM port number linked to its pseudo-terminal
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessan::platform {
class ChildProcess;
class TcpTransport;
}  // namespace tessan::platform

namespace tessan::test {

class Emulator {
 public:
  struct Options {
    bool pty = false;                // also serve a pseudo-terminal, bound to COM<comPort>
    int comPort = 5;                 // natively: the COM number the driver opens for it
    std::vector<std::string> extra;  // further tessan-emu arguments
  };

  // Null with a reason in error when no emulator can be had.
  static std::unique_ptr<Emulator> Start(const Options& options, std::string& error);
  ~Emulator();

  uint16_t TcpPort() const { return tcpPort_; }
  uint16_t ControlPort() const { return controlPort_; }
  int ComPort() const { return comPort_; }
  bool Attached() const { return attached_; }  // shared with other tests

  // Runs a control command; returns its data lines. Throws on "error: ...".
  std::vector<std::string> Control(const std::string& command);
  std::map<std::string, int64_t> Counters();
  // The printer back in its factory state, faults cleared, counters reset:
  // a shared emulator between tests.
  void Reset();

  // Configuration fragments for the driver (inside <Parameters>).
  std::string TcpParameters(int protocol) const;
  std::string ComParameters(int protocol, int baud = 115200) const;

 private:
  Emulator() = default;
  // The one the environment names (TESSAN_EMU_*), or a tessan-emu of its own.
  bool Attach(const Options& options, std::string& error);
  bool Launch(const Options& options, std::string& error);
  bool attached_ = false;
  uint16_t tcpPort_ = 0;
  uint16_t controlPort_ = 0;
  int comPort_ = 0;
  std::string ptyDir_;
  std::unique_ptr<platform::ChildProcess> process_;
  std::unique_ptr<platform::TcpTransport> control_;
};

}  // namespace tessan::test
