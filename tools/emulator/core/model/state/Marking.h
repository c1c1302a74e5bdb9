// What the fiscal storage says about the next marking codes it is asked to
// check (FF61). The real answer depends on the storage's keys and on a
// server; here the control channel scripts it, one outcome per check, so
// that every branch of the driver's reading of the answer can be reached.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tessan::emu {

enum class MarkingOutcome {
  kValid,          // checked by the storage with its key: positive (tag 2004 = 3)
  kValidOnline,    // not checked locally; the server confirms code and goods (2106 bits 0, 1)
  kInvalid,        // checked by the storage: negative (tag 2004 = 1)
  kInvalidOnline,  // the server knows the code but not the goods (2106 bit 0 only)
  kNotChecked,     // neither the storage nor a server could check it
  kNotRecognised,  // the printer refuses the code: device error 0xD3
};

struct MarkingScript {
  std::deque<MarkingOutcome> next;  // used up one per check; then kValid

  // The code the storage checked last (FF61) and whether the cashier then
  // accepted it (FF69). FF67 binds only such a code to a position, unless
  // it says the code was not checked online.
  std::optional<std::string> checkedCode;
  bool accepted = false;

  MarkingOutcome Take() {
    if (next.empty()) return MarkingOutcome::kValid;
    const MarkingOutcome o = next.front();
    next.pop_front();
    return o;
  }

  // FF61: the storage checks a code; it is the code checked last, not yet
  // accepted, unless the printer does not recognise it at all.
  MarkingOutcome Check(const std::string& code);
  // FF69: the cashier accepts or rejects the code checked last; 0xA1 when
  // none was checked. A rejected code is forgotten.
  uint8_t Confirm(bool accept);
};

// Names as the control channel writes them: valid, valid-online, invalid,
// invalid-online, not-checked, d3.
const char* MarkingOutcomeName(MarkingOutcome outcome);
std::optional<MarkingOutcome> ParseMarkingOutcome(std::string_view name);

}  // namespace tessan::emu
