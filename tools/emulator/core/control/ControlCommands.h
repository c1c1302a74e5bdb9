// The control channel's commands with their one-line help, shared by the
// channel's own "help" and by tessan-emu --help, so the two cannot differ.
#pragma once

#include <span>
#include <string_view>

namespace tessan::emu {

struct ControlCommandHelp {
  const char* syntax;
  const char* help;
  // Ends the process or changes its ports: the control port's alone, never
  // the panel's.
  bool channelOnly = false;
};

std::span<const ControlCommandHelp> ControlCommands();
// Whether a control line is one of those commands.
bool ChannelOnly(std::string_view line);

}  // namespace tessan::emu
