#include "core/model/state/Marking.h"

#include <array>
#include <utility>

namespace tessan::emu {
namespace {

constexpr std::array<std::pair<MarkingOutcome, const char*>, 6> kNames{{
    {MarkingOutcome::kValid, "valid"},
    {MarkingOutcome::kValidOnline, "valid-online"},
    {MarkingOutcome::kInvalid, "invalid"},
    {MarkingOutcome::kInvalidOnline, "invalid-online"},
    {MarkingOutcome::kNotChecked, "not-checked"},
    {MarkingOutcome::kNotRecognised, "d3"},
}};

}  // namespace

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
