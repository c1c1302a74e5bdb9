/*
 * Writes date and time fields as three bytes each, from the parts DecodeDateTime gives; neither
 * writer refuses a value, so both return true.
 */
#include "Tessan.drv/command/FieldKinds.h"

namespace tessan::field {

bool Date::Write(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.day));
  out.push_back(static_cast<uint8_t>(p.month));
  // Only the year's last two digits travel: 2025 is written as 25.
  out.push_back(static_cast<uint8_t>(p.year % 100));
  return true;
}

bool Time::Write(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.hour));
  out.push_back(static_cast<uint8_t>(p.minute));
  out.push_back(static_cast<uint8_t>(p.second));
  return true;
}

}  // namespace tessan::field
