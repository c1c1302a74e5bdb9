// Which password a command carries in front of its parameters.
#pragma once

#include <cstdint>

namespace tessan {

enum class PasswordClass {
  kPassword,      // the link's password, 4 bytes little-endian
  kZeroPassword,  // four zero bytes
  kNone,          // nothing
  kUnknown,       // a code outside every list: the password is sent, with a warning
};

PasswordClass PasswordClassOf(uint32_t code);

}  // namespace tessan
