// Capability options a driver reports to the host (UFRGetOptions and the
// initialisation reply): bit i of the set is option i.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

using TOptionSet = uint64_t;

inline constexpr int kOptionCount = 54;  // options 0..53 have names
inline constexpr int kOptionLimit = 56;  // the set holds 7 bytes

inline TOptionSet OptionBit(int option) {
  return TOptionSet{1} << option;
}
inline bool HasOption(TOptionSet set, int option) {
  return (set >> option & 1u) != 0;
}

// "Text", "ZeroReceipt", ... ; empty for an unnamed number.
const char* OptionName(int option);
// The names of the options in the set, separated by ", ".
std::string OptionNames(TOptionSet set);

}  // namespace tessan
