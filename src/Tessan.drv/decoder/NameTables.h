// Names the traffic log gives to the values of enumerated and bit-set fields
// of the printer's commands and answers. Every lookup returns nullptr for a
// value or bit without a name, so each rendering decides how to show it
// (usually "??"). All texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

// Bit sets, by bit number (0 is the least significant bit).
const char* PrintFlagName(int bit);        // print-line flags (FP)
const char* TaxSystemName(int bit);        // taxation systems (TT)
const char* WorkModeName(int bit);         // registration work modes (WM)
const char* TaxRateName(int bit);          // tax byte of an item operation
const char* ExtendedTaxRateName(int bit);  // the same byte with bit 7 set
const char* FnPhaseName(int bit);          // fiscal storage life phase
const char* FnWarningName(int bit);        // fiscal storage warning flags
const char* ReregistrationReasonName(int bit);

// One bit of the device flags word (DF): its name and the texts for a clear
// and for a set bit.
struct DeviceFlagInfo {
  const char* name;
  const char* clear;
  const char* set;
};
const DeviceFlagInfo& DeviceFlag(int bit);  // bit 0..15

// Enumerations, by value.
const char* LanguageName(uint64_t value);       // LA
const char* ModelName(uint64_t value);          // MO, the first row of a code wins
const char* SettingsTableName(uint64_t value);  // TA, tables 1..24
const char* SubmodeName(uint64_t value);        // DS
const char* ItemKindName(uint64_t value);       // IK, item kind (tag 1212)
// The mode (low four bits of the mode byte); the short form where one exists
// unless verbose.
const char* ModeName(int mode, bool verbose);
// The state within modes 8, 12 and 13 (high four bits of the mode byte).
const char* ModeStateName(int mode, int state);

// Values named only inside one command's layout.
const char* KeyUpdateStatusName(uint64_t value);  // 10, key update status
const char* LastPrintStatusName(uint64_t value);  // 10, outcome of the last print
const char* ReceiptTypeName(uint64_t value);      // 8D, low bits of the receipt type
const char* FnDocumentName(uint64_t value);       // FF01, open document of the storage
const char* FnDocumentDataName(uint64_t value);   // FF01
const char* ShiftStateName(uint64_t value);       // FF01
const char* OperationTypeName(uint64_t value);    // FF46

// The names of the set bits among the lowest `bits`, joined by `separator`;
// a set bit without a name shows as "??". Empty when no bit is set.
std::string SetBitNames(uint64_t value, int bits, const char* (*name)(int bit),
                        const char* separator);

}  // namespace tessan
