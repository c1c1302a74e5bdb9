/*
 * Gets a running tessan-emu for a test, either by attaching to one named by environment variables
 * or by launching a child process, then opens a TCP connection to its control port. Start picks
 * the path, checks that both ports are known, and resets an attached emulator because other tests
 * share it. Control speaks a line protocol over that connection. The destructor closes the
 * connection, stops a launched child, and removes its pseudo-terminal folder and COM variable.
 */
#include "support/Emulator.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "base/Text.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/TcpTransport.h"
#include "support/Journal.h"

namespace tessan::test {
namespace {

// Zero stands for unknown: text that is not a number, or lies outside 1..65535, gives 0, which
// Start rejects.
uint16_t PortFrom(const std::string& text) {
  const auto v = ParseInt64(text);
  return v && *v > 0 && *v < 65536 ? static_cast<uint16_t>(*v) : 0;
}

}  // namespace

// Ports come only from the environment. A missing COM variable leaves comPort_ at 0, which fails
// only when a pseudo-terminal was asked for.
bool Emulator::Attach(const Options& options, std::string& error) {
  attached_ = true;
  tcpPort_ = PortFrom(platform::GetEnv("TESSAN_EMU_TCP"));
  controlPort_ = PortFrom(platform::GetEnv("TESSAN_EMU_CONTROL"));
  comPort_ = static_cast<int>(ParseInt64(platform::GetEnv("TESSAN_EMU_COM")).value_or(0));
  if (options.pty && comPort_ == 0) {
    error = "the emulator of the environment serves no COM port";
    return false;
  }
  return true;
}

bool Emulator::Launch(const Options& options, std::string& error) {
#if defined(TESSAN_EMU_PATH)
  process_ = std::make_unique<platform::ChildProcess>();
  // Both ports are requested as 0, and the child reports the ports it took in tcp-port and
  // control-port lines before its ready line.
  std::vector<std::string> args = {"--tcp", "0", "--control", "0"};
  if (options.pty) {
    std::random_device rd;
    // Two random numbers in the folder name keep tests that run side by side from sharing a
    // pseudo-terminal path.
    ptyDir_ = (std::filesystem::temp_directory_path() /
               ("tessan-emu-" + std::to_string(rd()) + std::to_string(rd())))
                  .string();
    std::filesystem::create_directories(ptyDir_);
    args.emplace_back("--pty");
    args.push_back(ptyDir_ + "/com");
  }
  args.insert(args.end(), options.extra.begin(), options.extra.end());
  if (!process_->Start(TESSAN_EMU_PATH, args)) {
    error = process_->Error();
    return false;
  }
  std::string line;
  // Each line may take up to 10000 ms. A read failure before ready leaves line short of ready, and
  // the launch fails.
  while (process_->ReadLine(line, 10000) && line != "ready") {
    if (line.rfind("tcp-port ", 0) == 0) tcpPort_ = PortFrom(line.substr(9));
    if (line.rfind("control-port ", 0) == 0) controlPort_ = PortFrom(line.substr(13));
  }
  if (line != "ready") {
    error = "tessan-emu did not start";
    return false;
  }
  if (options.pty) {
    comPort_ = options.comPort;
    // Publishes the pseudo-terminal's path as TESSAN_COM<n>, for example TESSAN_COM5 with the
    // default comPort of 5; the destructor unsets it.
    platform::SetEnv("TESSAN_COM" + std::to_string(options.comPort), ptyDir_ + "/com");
  }
  return true;
#else
  (void)options;
  error = "no emulator: set TESSAN_EMU_TCP (and TESSAN_EMU_CONTROL, TESSAN_EMU_COM)";
  return false;
#endif
}

std::unique_ptr<Emulator> Emulator::Start(const Options& options, std::string& error) {
  std::unique_ptr<Emulator> emu(new Emulator());
  // Under wine the tests share the one that scripts/with-emulator started.
  const bool ready = platform::GetEnv("TESSAN_EMU_TCP").empty() ? emu->Launch(options, error)
                                                                : emu->Attach(options, error);
  if (!ready) return nullptr;
  // Either path can succeed without learning a port, so both ports are checked here for both
  // paths.
  if (emu->tcpPort_ == 0 || emu->controlPort_ == 0) {
    error = "the emulator's ports are unknown";
    return nullptr;
  }
  emu->control_ = std::make_unique<platform::TcpTransport>("127.0.0.1", emu->controlPort_, 5000,
                                                           platform::SystemClock());
  if (emu->control_->Open() != platform::IoStatus::kOk) {
    error = "the emulator's control port: " + emu->control_->LastError().text;
    return nullptr;
  }
  // Only a shared emulator is reset; a launched one belongs to this test and is left as it
  // started.
  if (emu->attached_) emu->Reset();
  return emu;
}

Emulator::~Emulator() {
  if (control_) control_->Close();
  if (process_) process_->Stop();
  if (!ptyDir_.empty()) {
    platform::UnsetEnv("TESSAN_COM" + std::to_string(comPort_));
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(ptyDir_, ec);
  }
}

// Unlike the rig printer's Control, the reply is read byte by byte. Each byte may wait up to 10000
// ms, CR is dropped, and LF ends a line. A write or read failure throws with the transport's error
// text.
std::vector<std::string> Emulator::Control(const std::string& command) {
  const std::string request = command + "\n";
  if (control_->WriteAll(reinterpret_cast<const uint8_t*>(request.data()), request.size()) !=
      platform::IoStatus::kOk) {
    throw std::runtime_error(command + ": " + control_->LastError().text);
  }
  std::vector<std::string> lines;
  std::string line;
  while (true) {
    uint8_t byte = 0;
    if (control_->ReadByte(byte, 10000) != platform::IoStatus::kOk) {
      throw std::runtime_error(command + ": " + control_->LastError().text);
    }
    const char c = static_cast<char>(byte);
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "ok") return lines;
    if (line.rfind("error:", 0) == 0)
      throw std::runtime_error(std::string(command).append(": ").append(line));
    lines.push_back(line);
    line.clear();
  }
}

std::map<std::string, int64_t> Emulator::Counters() {
  return ParseCounters(Control("counters"));
}

void Emulator::Reset() {
  Control("reset state");
  Control("fault clear all");
  // Seed 1 is also the default seed of a printer placed on the rig.
  Control("seed 1");
  Control("reset counters");
}

std::string Emulator::TcpParameters(int protocol) const {
  return Format(
      "<Protocol>%d</Protocol><PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1"
      "</TCPaddress><TCPport>%u</TCPport>",
      protocol, tcpPort_);
}

// Physic layer 0 with the COM number, as against 1 for TCP. comPort_ is 0 unless it was attached
// with TESSAN_EMU_COM or launched with pty.
std::string Emulator::ComParameters(int protocol, int baud) const {
  return Format(
      "<Protocol>%d</Protocol><PhysicLayer>0</PhysicLayer><COMnum>%d</COMnum>"
      "<COMbaud>%d</COMbaud>",
      protocol, comPort_, baud);
}

}  // namespace tessan::test
