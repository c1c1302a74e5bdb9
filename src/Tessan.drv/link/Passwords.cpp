/*
 * Tells which kind of password a command code needs by a linear search of a constant table of
 * inclusive code ranges. Single-byte codes and two-byte codes starting with 0xFF share the table.
 * PasswordClassOf returns the class of the first row that holds the code, and kUnknown when no row
 * does.
 */
#include "Tessan.drv/link/Passwords.h"

namespace tessan {
namespace {

// An inclusive range of command codes, first not above last, and the class the codes share.
struct CodeRange {
  uint32_t first;
  uint32_t last;
  PasswordClass passwordClass;
};

// The first row that holds a code decides. Codes in no row are unknown.
constexpr CodeRange kPasswordRanges[] = {
    {0x01, 0x03, PasswordClass::kPassword},
    {0x0D, 0x0D, PasswordClass::kPassword},
    {0x0F, 0x15, PasswordClass::kPassword},
    {0x17, 0x2F, PasswordClass::kPassword},
    {0x40, 0x46, PasswordClass::kPassword},
    {0x4A, 0x4E, PasswordClass::kPassword},
    {0x50, 0x54, PasswordClass::kPassword},
    {0x62, 0x63, PasswordClass::kPassword},
    {0x6A, 0x6A, PasswordClass::kPassword},
    {0x70, 0x7E, PasswordClass::kPassword},
    {0x80, 0x8E, PasswordClass::kPassword},
    {0x90, 0x9B, PasswordClass::kPassword},
    {0x9E, 0xBC, PasswordClass::kPassword},
    {0xC0, 0xCC, PasswordClass::kPassword},
    {0xCE, 0xD1, PasswordClass::kPassword},
    {0xD4, 0xD4, PasswordClass::kPassword},
    {0xDB, 0xE7, PasswordClass::kPassword},
    {0xE9, 0xF2, PasswordClass::kPassword},
    {0xFF01, 0xFF04, PasswordClass::kPassword},
    {0xFF08, 0xFF0A, PasswordClass::kPassword},
    {0xFF0C, 0xFF0C, PasswordClass::kPassword},
    {0xFF32, 0xFF33, PasswordClass::kPassword},
    {0xFF35, 0xFF36, PasswordClass::kPassword},
    {0xFF38, 0xFF3B, PasswordClass::kPassword},
    {0xFF40, 0xFF42, PasswordClass::kPassword},
    {0xFF45, 0xFF46, PasswordClass::kPassword},
    {0xFF4A, 0xFF4A, PasswordClass::kPassword},
    {0xFF4D, 0xFF4D, PasswordClass::kPassword},
    {0xFF61, 0xFF61, PasswordClass::kPassword},
    {0xFF67, 0xFF67, PasswordClass::kPassword},
    {0xFF69, 0xFF69, PasswordClass::kPassword},
    // Fiscal memory reports and the like take four zero bytes.
    {0x64, 0x69, PasswordClass::kZeroPassword},
    {0xCD, 0xCD, PasswordClass::kZeroPassword},
    {0xD2, 0xD3, PasswordClass::kZeroPassword},
    {0xE8, 0xE8, PasswordClass::kZeroPassword},
    // Commands the device accepts without any password.
    {0x16, 0x16, PasswordClass::kNone},
    {0x61, 0x61, PasswordClass::kNone},
    {0x6B, 0x6B, PasswordClass::kNone},
    {0xF7, 0xF7, PasswordClass::kNone},
    {0xFC, 0xFC, PasswordClass::kNone},
    {0xFE, 0xFE, PasswordClass::kNone},
};

}  // namespace

// For example, 0x65 falls in 0x64..0x69 and gives kZeroPassword. 0x16 lies between the rows
// 0x0F..0x15 and 0x17..0x2F and reaches its own kNone row. 0x30 is in no row and gives kUnknown.
PasswordClass PasswordClassOf(uint32_t code) {
  for (const CodeRange& range : kPasswordRanges) {
    if (code >= range.first && code <= range.last) return range.passwordClass;
  }
  // Codes in no row end here, among them 0 and anything above 0xFF69.
  return PasswordClass::kUnknown;
}

}  // namespace tessan
