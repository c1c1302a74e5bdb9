// Short identifiers of the device's command codes ("E0_OPEN_SHIFT"), used to
// name an exchange in result records and messages.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

// The bare identifier of a code ("11_GET_STATE"), or nullptr for a code that
// has none.
const char* CommandIdentifierName(uint32_t code);

// "Команда " followed by the identifier, for example "Команда E0_OPEN_SHIFT";
// a code without one gives "Команда " and the code as four hexadecimal
// digits followed by "h: ??". UTF-8.
std::string CommandIdentifier(uint32_t code);

}  // namespace tessan
