/*
 * Carries out a scripted marking-code check and tracks the last checked code through check and
 * confirmation. It also converts outcomes to and from the names the control channel uses, through
 * one table.
 */
#include "core/model/state/Marking.h"

#include <array>
#include <utility>

#include "core/model/DeviceErrors.h"

namespace tessan::emu {
namespace {

// One table serves both MarkingOutcomeName and ParseMarkingOutcome, so a name always parses back
// to the same outcome.
constexpr std::array<std::pair<MarkingOutcome, const char*>, 6> kNames{{
    {MarkingOutcome::kValid, "valid"},
    {MarkingOutcome::kValidOnline, "valid-online"},
    {MarkingOutcome::kInvalid, "invalid"},
    {MarkingOutcome::kInvalidOnline, "invalid-online"},
    {MarkingOutcome::kNotChecked, "not-checked"},
    {MarkingOutcome::kNotRecognised, "d3"},
}};

}  // namespace

MarkingOutcome MarkingScript::Check(const std::string& code) {
  checkedCode = code;
  accepted = false;
  const MarkingOutcome outcome = Take();
  // An unrecognised code is forgotten, so a following Confirm answers with the sequence error.
  if (outcome == MarkingOutcome::kNotRecognised) checkedCode.reset();
  return outcome;
}

uint8_t MarkingScript::Confirm(bool accept) {
  if (!checkedCode) return errors::kMarkingSequence;
  accepted = accept;
  // Accepting keeps the code for binding. Rejecting clears it, so a second Confirm fails.
  if (!accepted) checkedCode.reset();
  return errors::kOk;
}

const char* MarkingOutcomeName(MarkingOutcome outcome) {
  for (const auto& [o, name] : kNames) {
    if (o == outcome) return name;
  }
  return "?";
}

std::optional<MarkingOutcome> ParseMarkingOutcome(std::string_view name) {
  for (const auto& [o, n] : kNames) {
    if (name == n) return o;
  }
  return std::nullopt;
}

}  // namespace tessan::emu
