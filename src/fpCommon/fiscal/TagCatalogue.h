// The catalogue of fiscal data tags: for each tag number its data type,
// whether it may repeat in one structure, whether its length is fixed, its
// fixed or maximum length and its Russian name. The packet decoder of the
// log names and renders the TLVs it meets with it; the receipt takes the
// maximum length of a text tag it passes on from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessan {

enum TTagDataType : uint8_t {
  kTagUndefined = 0,  // only the default entry
  kTagSTLV = 1,       // nested TLVs (also the fiscal document kinds 1..41)
  kTagByte = 2,       // unsigned, 1 byte
  kTagUInt16 = 3,     // unsigned, 2 bytes little-endian
  kTagUInt32 = 4,     // unsigned, 4 bytes little-endian
  kTagBits = 5,       // bit mask of 1 or 4 bytes
  kTagVLN = 6,        // money: unsigned little-endian, up to 6 bytes
  kTagFVLN = 7,       // decimal point position byte, then the mantissa, up to 8 bytes
  kTagUnixTime = 8,   // seconds since 1970-01-01, 4 bytes little-endian
  kTagString = 9,     // text in code page 866
  kTagBytes = 10,     // raw bytes
  kTagVLN8 = 11,      // unsigned, up to 8 bytes
};

struct TTagInfo {
  uint16_t tag;
  TTagDataType type;
  bool repeats;           // may occur more than once in one structure
  bool fixed;             // length is fixed rather than a maximum
  uint16_t length;        // fixed or maximum length in bytes (0: no stated limit)
  std::string_view name;  // UTF-8
};

// All entries in their fixed order; the first is the default entry (tag 0,
// "неопределён", length 32767).
std::span<const TTagInfo> TagCatalogue();

// The first entry for the tag number, scanning from the first entry to the
// last; the default entry when there is none (found, when given, says which).
const TTagInfo& FindTagInfo(int64_t tag, bool* found = nullptr);

// The maximum length of a text tag passed on to the printer: the entry's
// length, or 64 when the catalogue lacks the tag.
int TextTagMaxLength(int64_t tag);

}  // namespace tessan
