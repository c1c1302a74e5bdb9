// Which commands carry a password in front of their parameters.
//
// The printer and the driver must agree on this byte for byte: a command
// that carries a password has four more bytes before its parameters. The
// emulator keeps its own copy of the table rather than sharing the driver's,
// so that a slip in either one shows up as a failed exchange.
#pragma once

#include <cstdint>

namespace tessan::emu {

enum class PasswordClass {
  kOperator,  // 4-byte operator password, checked against table 2
  kZero,      // 4 bytes sent as zeros (tax inspector commands); not checked
  kNone,      // no password at all
};

// Class of a command code (0x00..0xFF, or 0xFF01..0xFFFF for the two-byte
// fiscal-storage commands). Codes the table does not name carry the operator
// password, as the driver sends it for them.
PasswordClass PasswordClassOf(uint16_t code);

}  // namespace tessan::emu
