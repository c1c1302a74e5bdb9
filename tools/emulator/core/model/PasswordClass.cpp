/*
 * Looks up a command code's password class in a short table of inclusive ranges. The rows are
 * tried in order and the first one covering the code decides; a code no row covers carries the
 * operator password.
 */
#include "core/model/PasswordClass.h"

#include <array>

namespace tessan::emu {
namespace {

// Both bounds are included, and they are 16 bits wide so that two-byte codes could also be listed.
struct Range {
  uint16_t first;
  uint16_t last;
  PasswordClass kind;
};

// First matching row wins; everything else carries the operator password.
constexpr std::array kRanges{
    Range{0x64, 0x69, PasswordClass::kZero}, Range{0xCD, 0xCD, PasswordClass::kZero},
    Range{0xD2, 0xD3, PasswordClass::kZero}, Range{0xE8, 0xE8, PasswordClass::kZero},
    Range{0x16, 0x16, PasswordClass::kNone}, Range{0x61, 0x61, PasswordClass::kNone},
    Range{0x6B, 0x6B, PasswordClass::kNone}, Range{0xF7, 0xF7, PasswordClass::kNone},
    Range{0xFC, 0xFC, PasswordClass::kNone}, Range{0xFE, 0xFE, PasswordClass::kNone},
};

}  // namespace

PasswordClass PasswordClassOf(uint16_t code) {
  for (const Range& r : kRanges) {
    // For example, 0x66 falls in 0x64..0x69 and carries zeros, while 0x10 matches no row and needs
    // the operator password.
    if (code >= r.first && code <= r.last) return r.kind;
  }
  return PasswordClass::kOperator;
}

}  // namespace tessan::emu
