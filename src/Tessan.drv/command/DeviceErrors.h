// Names of the error codes the device puts in the first answer byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan {

// The name of a device error code, or nullptr for a code outside the table.
const char* DeviceErrorName(uint8_t code);

// Empty when the answer is empty or its first byte (the error code) is 0;
// otherwise "Ошибка ФР %d (%sh) %s" with the code in decimal, in two
// hexadecimal digits and its name ("Неизвестная ошибка" when unknown). UTF-8.
std::string DeviceErrorText(const std::vector<uint8_t>& answer);

}  // namespace tessan
