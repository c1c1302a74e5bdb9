// Checks of values that end up in the fiscal data: the control digits of a
// taxpayer number (ИНН), the check digit of a GTIN and the character set and
// length of a marking code in GS1 form. They only tell; the caller decides
// (the device logs a warning and prints anyway).
#pragma once

#include <string_view>

namespace tessan {

// A 10-digit number with one control digit or a 12-digit number with two.
// The text must be a whole integer; a leading zero leaves too few digits.
bool IsValidInn(std::string_view text);

// 8, 12, 13 or 14 decimal digits whose last one is the check digit.
bool IsValidGtin(std::string_view text);

// 20 to 256 bytes, each printable ASCII (20..7E hex) or the group
// separator 1D.
bool IsValidGs1MarkingCode(std::string_view code);

}  // namespace tessan
