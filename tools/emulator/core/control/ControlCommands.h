// The control channel's commands with their one-line help, shared by the
// channel's own "help" and by tessan-emu --help, so the two cannot differ.
#pragma once

#include <span>

namespace tessan::emu {

struct ControlCommandHelp {
  const char* syntax;
  const char* help;
};

std::span<const ControlCommandHelp> ControlCommands();

}  // namespace tessan::emu
