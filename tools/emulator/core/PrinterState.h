// Everything the emulated printer remembers, in one place. Command handlers
// read and change it; the control channel sets it from outside. Nothing else
// keeps printer state, so a new command only needs a handler and, where it
// needs more memory, a field here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/SettingsTables.h"
#include "fpCommon/base/DateTime.h"

namespace tessan::emu {

// Bits of the printer flags word of the state answers.
namespace flags {
inline constexpr uint16_t kReceiptRoll = 1u << 1;         // receipt paper roll present
inline constexpr uint16_t kTwoDecimals = 1u << 4;         // decimal point: 2 digits
inline constexpr uint16_t kReceiptPaperSensor = 1u << 7;  // optical sensor sees paper
inline constexpr uint16_t kReceiptHeadLever = 1u << 9;    // thermal head lever down
inline constexpr uint16_t kCoverOpen = 1u << 10;
inline constexpr uint16_t kDrawerOpen = 1u << 11;
}  // namespace flags

// Printer modes (low four bits of the mode byte).
namespace modes {
inline constexpr uint8_t kShiftOpen = 2;
inline constexpr uint8_t kShiftOpen24h = 3;
inline constexpr uint8_t kShiftClosed = 4;
inline constexpr uint8_t kDocumentOpen = 8;
}  // namespace modes

// Submodes.
namespace submodes {
inline constexpr uint8_t kIdle = 0;
inline constexpr uint8_t kPassiveNoPaper = 1;
inline constexpr uint8_t kActiveNoPaper = 2;
inline constexpr uint8_t kAfterActiveNoPaper = 3;
}  // namespace submodes

struct FontMetrics {
  uint16_t paperWidthDots = 576;
  uint8_t charWidthDots = 12;
  uint8_t charHeightDots = 24;
};

struct PrinterState {
  // Identity (answer of FC).
  uint8_t deviceType = 0;
  uint8_t deviceSubtype = 4;
  uint8_t protocolVersion = 1;
  uint8_t protocolSubversion = 2;
  uint8_t model = 0xFA;
  uint8_t language = 0;              // 0 = Russian
  std::string name = "ШТРИХ-М-01Ф";  // UTF-8; sent in cp1251

  // Firmware (state answer).
  std::string firmwareVersion = "C2";  // two characters, logged as "C.2"
  uint16_t firmwareBuild = 36227;
  uint8_t firmwareDay = 14, firmwareMonth = 3, firmwareYear = 25;  // year - 2000

  uint32_t serialNumber = 12345;
  uint8_t numberInHall = 1;

  // Who used the last password-carrying command (state answer byte 1).
  uint8_t operatorNumber = 30;

  // Printer.
  uint16_t documentNumber = 42;  // through number of the current document
  uint16_t flags = flags::kReceiptRoll | flags::kTwoDecimals | flags::kReceiptPaperSensor |
                   flags::kReceiptHeadLever;
  uint8_t mode = modes::kShiftClosed;  // low nibble mode, high nibble its state
  uint8_t submode = submodes::kIdle;
  std::array<FontMetrics, 9> fonts{};  // fonts 1..9

  // Shift.
  bool shiftOpen = false;
  uint16_t shiftNumber = 5;  // the open shift, or the last closed one
  uint16_t receiptInShift = 0;

  // Fiscal storage.
  uint8_t fnPhase = 0x03;  // set up, fiscal mode open
  uint8_t fnDocument = 0;  // open fiscal-storage document, 0 = none
  uint8_t fnDocumentData = 0;
  uint8_t fnWarnings = 0;
  std::string fnNumber = "9999078900012345";  // 16 characters
  uint32_t lastFdNumber = 100;
  uint8_t fnExpiryYear = 27, fnExpiryMonth = 6, fnExpiryDay = 30;  // year - 2000
  TDateTime registrationTime = 45658.5;                            // 2025-01-01 12:00
  uint8_t registrationWorkMode = 0;
  uint32_t registrationReasons = 0;
  uint32_t registrationFdNumber = 1;
  uint32_t registrationFiscalSign = 0x12345678;

  // The printer's clock runs at the host clock's pace, shifted by this much.
  double clockOffsetDays = 0.0;

  SettingsTables tables;

  PrinterState();

  uint8_t ModeNumber() const { return mode & 0x0F; }
  bool PaperPresent() const { return (flags & flags::kReceiptPaperSensor) != 0; }
  // Paper runs out (a passive lack of paper) or is loaded again; a printer
  // that ran out while printing continues only after B0.
  void SetPaper(bool present);
  // Forces a mode; modes that name a shift state keep the shift in step.
  void SetMode(uint8_t modeByte);
};

}  // namespace tessan::emu
