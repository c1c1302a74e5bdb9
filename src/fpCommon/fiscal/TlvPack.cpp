/*
 * Packs integers and dates into fixed-width little-endian byte strings, and wraps a value into one
 * TLV. Each integer packer first checks the range through CheckRange, then writes the bytes with
 * LittleEndian. PackTLV reuses PackUInt16 for both header fields, so its own checks run first and
 * give a more precise message.
 */
#include "fpCommon/fiscal/TlvPack.h"

#include "base/Errors.h"
#include "base/Text.h"

namespace tessan {
namespace {

// Writes the low bytes of value, least significant first: 0x1234 with 2 bytes gives 34 12. Bytes
// beyond the width are dropped, which is why each caller checks the range first.
std::string LittleEndian(uint64_t value, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// Both bounds are inclusive, so 0 and max both pass. Check fails only when the condition is false.
void CheckRange(int64_t value, int64_t max, const char* what) {
  Check(value >= 0 && value <= max,
        Format("%s value %lld out of range 0..%lld", what, static_cast<long long>(value),
               static_cast<long long>(max)),
        kTlvUtilsSource);
}

}  // namespace

std::string PackByte(int64_t value) {
  CheckRange(value, 0xFF, "byte");
  return LittleEndian(static_cast<uint64_t>(value), 1);
}

std::string PackUInt16(int64_t value) {
  CheckRange(value, 0xFFFF, "16-bit");
  return LittleEndian(static_cast<uint64_t>(value), 2);
}

std::string PackUInt32(int64_t value) {
  CheckRange(value, 0xFFFFFFFFLL, "32-bit");
  return LittleEndian(static_cast<uint64_t>(value), 4);
}

std::string PackUInt64(int64_t value) {
  // The upper bound is the type's own maximum, so only negative values are refused.
  CheckRange(value, INT64_MAX, "64-bit");
  return LittleEndian(static_cast<uint64_t>(value), 8);
}

std::string PackUnixTime(TDateTime value) {
  // Values far outside the 32-bit range are refused before they are turned
  // into whole seconds, which they may not even fit.
  constexpr double kLastDay = kUnixEpochDays + 0xFFFFFFFFLL / 86400.0 + 1;
  if (!(value >= kUnixEpochDays - 1)) {  // NaN included
    throw TException("Date and time earlier than January 1, 1970 cannot be packed in TLV");
  }
  if (value > kLastDay) {
    throw TException("Date and time later than February 7, 2106, cannot be packed in TLV");
  }
  const int64_t seconds = ToUnixSeconds(value);
  // Inside the slack day the seconds can still fall outside 0..0xFFFFFFFF. These checks catch that
  // case with the same messages.
  if (seconds < 0) {
    throw TException("Date and time earlier than January 1, 1970 cannot be packed in TLV");
  }
  if (seconds > 0xFFFFFFFFLL) {
    throw TException("Date and time later than February 7, 2106, cannot be packed in TLV");
  }
  return LittleEndian(static_cast<uint64_t>(seconds), 4);
}

std::string PackTLV(int64_t tag, std::string_view value) {
  Check(tag >= 0 && tag <= 0xFFFF,
        Format("TLV tag %lld out of range 0..65535", static_cast<long long>(tag)), kTlvUtilsSource);
  Check(value.size() <= 0xFFFF,
        Format("TLV tag %lld value length %zu exceeds 65535", static_cast<long long>(tag),
               value.size()),
        kTlvUtilsSource);
  // Tag 0x1234 with value "ab" packs as 34 12 02 00 61 62: the tag, the length 2, then the value
  // bytes unchanged.
  std::string out = PackUInt16(tag);
  out += PackUInt16(static_cast<int64_t>(value.size()));
  out.append(value);
  return out;
}

}  // namespace tessan
