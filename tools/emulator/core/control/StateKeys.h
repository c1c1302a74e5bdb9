// The printer state that can be set from outside (control channel "set",
// command line "--set"), one row per key, so that the help texts, the
// setters and the "state" listing cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/model/PrinterModel.h"

namespace tessan::emu {

struct StateKey {
  const char* name;
  const char* help;
  std::string (*get)(const PrinterModel& model);
  // Empty text on success, else the reason.
  std::string (*set)(PrinterModel& model, std::string_view value);
};

std::span<const StateKey> StateKeys();
const StateKey* FindStateKey(std::string_view name);

}  // namespace tessan::emu
