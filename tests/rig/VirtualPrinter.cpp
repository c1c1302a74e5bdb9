#include "rig/VirtualPrinter.h"

#include <stdexcept>

#include "base/Text.h"
#include "support/Journal.h"

namespace tessan::rig {

VirtualPrinter::VirtualPrinter(platform::Clock& clock, uint64_t seed)
    : emulator_(clock, emu::ProtocolChoice::kAuto, seed) {}

std::vector<std::string> VirtualPrinter::Control(const std::string& command) {
  const std::string reply = emulator_.Control(command);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < reply.size()) {
    size_t end = reply.find('\n', at);
    if (end == std::string::npos) end = reply.size();
    std::string line = reply.substr(at, end - at);
    at = end + 1;
    if (line == "ok") return lines;
    if (line.rfind("error:", 0) == 0)
      throw std::runtime_error(std::string(command).append(": ").append(line));
    lines.push_back(std::move(line));
  }
  throw std::runtime_error(command + ": the reply has no last line");
}

std::string VirtualPrinter::Get(const std::string& key) {
  const std::vector<std::string> lines = Control("get " + key);
  return lines.empty() ? std::string() : lines.front();
}

std::map<std::string, int64_t> VirtualPrinter::Counters() {
  return test::ParseCounters(Control("counters"));
}

emu::Output VirtualPrinter::Receive(emu::LinkSession& session, const uint8_t* data, size_t size,
                                    int64_t nowMs) {
  // The counters say how often each command ran, not in which order: the
  // difference before and after the bytes gives the order, since a request
  // is written whole and runs as it arrives.
  const std::map<uint16_t, uint64_t> before = emulator_.Stats().executed;
  emu::Output out = session.Receive(data, size, nowMs);
  for (const auto& [code, count] : emulator_.Stats().executed) {
    const auto it = before.find(code);
    const uint64_t was = it == before.end() ? 0 : it->second;
    for (uint64_t i = was; i < count; ++i)
      executed_.push_back(code);
  }
  return out;
}

}  // namespace tessan::rig
