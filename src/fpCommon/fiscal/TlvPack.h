// Packers of single fiscal data values and of one TLV: tag and length as
// 16-bit little-endian integers, then the value. Byte strings are held in
// std::string. Bad input to the integer packers is a programming error and
// raises TAssertion (source fpCommon/uTLVUtils); a date outside the 32-bit
// Unix range is a data error and raises TException.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace tessan {

inline constexpr const char* kTlvUtilsSource = "fpCommon/uTLVUtils";

std::string PackByte(int64_t value);    // 0..255, 1 byte
std::string PackUInt16(int64_t value);  // 0..65535, 2 bytes little-endian
std::string PackUInt32(int64_t value);  // 0..4294967295, 4 bytes little-endian
std::string PackUInt64(int64_t value);  // not negative, 8 bytes little-endian
// Seconds since 1970-01-01 00:00:00 of the value as it is (no time-zone
// shift), 4 bytes little-endian.
std::string PackUnixTime(TDateTime value);
// Tag and value length (each 0..65535) followed by the value.
std::string PackTLV(int64_t tag, std::string_view value);

}  // namespace tessan
