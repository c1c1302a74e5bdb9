// Command line of tessan-emu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/link/Faults.h"
#include "core/link/LinkContext.h"
#include "core/link/LinkSession.h"

namespace tessan::emu {

struct Options {
  std::optional<int> tcpPort;  // 0 = a free port
  std::optional<std::string> ptyLink;
  std::optional<int> controlPort;  // 0 = a free port
  std::optional<std::string> traceFile;
  std::optional<std::string> tapeDir;   // --tape: cut documents become files here
  std::optional<std::string> tapeFont;  // --tape-font: instead of the usual monospace font
  long baud = 0;                        // 0 = no pacing
  ProtocolChoice protocol = ProtocolChoice::kAuto;
  uint64_t seed = 1;
  int frameTimeoutMs = kDefaultFrameTimeoutMs;
  std::vector<FaultRule> faults;
  std::vector<std::pair<std::string, std::string>> presets;  // --set KEY=VALUE
  bool help = false;
};

// Parses argv (without the program name). On error returns nullopt and a
// reason in error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

}  // namespace tessan::emu
