// Device error codes the emulated printer answers with (answer byte 0).
#pragma once

#include <cstdint>

namespace tessan::emu::errors {

inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kBadFormat = 0x01;      // unknown format or parameters
inline constexpr uint8_t kFnState = 0x02;        // the fiscal storage is in another state
inline constexpr uint8_t kNoArchiveData = 0x08;  // no requested data in the storage's archive
inline constexpr uint8_t kTlvTooLong = 0x10;     // TLV data over the size allowed
inline constexpr uint8_t kBadParameters = 0x33;
inline constexpr uint8_t kWrongForSettings = 0x35;  // a parameter the settings do not allow
inline constexpr uint8_t kNotSupported = 0x37;      // command not supported by this device
inline constexpr uint8_t kInternal = 0x39;
inline constexpr uint8_t kShiftIsOpen = 0x3C;
inline constexpr uint8_t kShiftNotOpen = 0x3D;
inline constexpr uint8_t kPaymentsShort = 0x45;     // the payments do not cover the total
inline constexpr uint8_t kNotEnoughCash = 0x46;     // not that much cash in the drawer
inline constexpr uint8_t kWrongReceiptType = 0x49;  // not in an open receipt of this type
inline constexpr uint8_t kReceiptOpen = 0x4A;
inline constexpr uint8_t kNonCashOverTotal = 0x4D;  // non-cash payments above the total
inline constexpr uint8_t kShiftOver24h = 0x4E;
inline constexpr uint8_t kWrongPassword = 0x4F;
inline constexpr uint8_t kPrinting = 0x50;  // still printing the previous command
inline constexpr uint8_t kReceiptClosed = 0x55;
inline constexpr uint8_t kWaitingForContinue = 0x58;  // paper is back, waiting for B0
inline constexpr uint8_t kTableNotDefined = 0x5D;
inline constexpr uint8_t kNegativeTotal = 0x5F;
inline constexpr uint8_t kDepartmentRange = 0x63;
inline constexpr uint8_t kNoPaper = 0x6B;
inline constexpr uint8_t kWrongSubmode = 0x72;
inline constexpr uint8_t kWrongMode = 0x73;
// The printer's sensors give no signal: what a print meets with the cover
// (and the head under it) open.
inline constexpr uint8_t kCoverOpen = 0x77;
inline constexpr uint8_t kFieldReadOnly = 0x7A;
inline constexpr uint8_t kBadDate = 0x7D;
inline constexpr uint8_t kZeroTotal = 0x8E;
inline constexpr uint8_t kMarkingSequence = 0xA1;    // marking commands out of order
inline constexpr uint8_t kMarkingNotChecked = 0xA5;  // a code the storage has not checked
inline constexpr uint8_t kMarkingNotRecognised = 0xD3;

// A few words on what a code means, for people reading the traffic.
const char* Describe(uint8_t code);

}  // namespace tessan::emu::errors
