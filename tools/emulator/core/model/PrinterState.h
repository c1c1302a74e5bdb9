// Everything the emulated printer remembers, composed of one part per
// concern (state/: identity, mechanism and paper, shift and registers, the
// printer's documents, the fiscal storage with its archive and OFD queue,
// the scripted marking checks, the paper tape and what is loaded for
// printing) plus the settings tables. Command handlers read and change it;
// the control channel sets it from outside. Nothing else keeps printer
// state.
//
// Changes that touch several parts at once (the mode byte and the shift,
// a print that closes the shift when it is through) are made here, in one
// place, rather than inline in the handlers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/model/SettingsTables.h"
#include "core/model/state/Document.h"
#include "core/model/state/FiscalStorage.h"
#include "core/model/state/Identity.h"
#include "core/model/state/Marking.h"
#include "core/model/state/Mechanism.h"
#include "core/model/state/PrintMemory.h"
#include "core/model/state/Receipt.h"
#include "core/model/state/Shift.h"
#include "core/model/state/Tape.h"
#include "fpCommon/base/DateTime.h"

namespace tessan::emu {

// Printer modes (low four bits of the mode byte).
namespace modes {
inline constexpr uint8_t kShiftOpen = 2;
inline constexpr uint8_t kShiftOpen24h = 3;
inline constexpr uint8_t kShiftClosed = 4;
inline constexpr uint8_t kDateToConfirm = 6;  // 22 was given a date, 23 must confirm it
inline constexpr uint8_t kDocumentOpen = 8;
}  // namespace modes

struct PrinterState {
  Identity identity;
  Mechanism mechanism;
  Shift shift;
  Document document;
  FiscalStorage fn;
  MarkingScript marking;
  Tape tape;
  PrintMemory memory;
  SettingsTables tables;
  // The receipt open in mode 8 (8D), or the older correction receipt
  // between FF35 and FF4A.
  std::optional<Receipt> receipt;

  // Who used the last password-carrying command (state answer byte 1).
  uint8_t operatorNumber = 30;
  uint8_t mode = modes::kShiftClosed;  // low nibble mode, high nibble its state
  // The printer's clock runs at the host clock's pace, shifted by this much.
  double clockOffsetDays = 0.0;
  // The date 22 gave (day, month, year - 2000), waiting for 23 in mode 6,
  // and the mode byte to return to.
  std::array<uint8_t, 3> dateToConfirm{};
  uint8_t modeBeforeDate = 0;
  // Until this moment of the monotonic clock the printer hears and says
  // nothing on any connection (the "mute" fault, the "silent" key).
  int64_t silentUntilMs = INT64_MIN;

  uint8_t ModeNumber() const { return mode & 0x0F; }
  // Forces a mode; modes that name a shift state keep the shift in step
  // (a shift that becomes open counts as opened now, mode 3 a day ago).
  void SetMode(uint8_t modeByte, TDateTime now);
  // Opens or closes the shift, moving modes 2, 3 and 4 along.
  void SetShiftOpen(bool open, TDateTime now);

  // Moves the printer on to the given moment: prints end (and do what
  // they leave to do), a shift open for 24 hours turns to mode 3.
  void Advance(int64_t nowMs, TDateTime now);

  // Whether documents go on paper: table 17 field 7 asks for none.
  bool PrintsOnPaper() const;
  // Device error for a command that prints, 0 when it may print now.
  uint8_t PrintRefusal() const;
  // Prints a document; `after` happens when the print is through (at once
  // when nothing goes on paper).
  void Print(PrintKind kind, AfterPrint after, int64_t nowMs, TDateTime now);

  // The shift as the storage and the printer see it. Each makes a fiscal
  // document and a through document number. Closing it sets the shift's
  // registers back to 0.
  void OpenShift(TDateTime now);
  void CloseShift(TDateTime now);

  // The mode of a printer without an open document: by the shift.
  uint8_t IdleMode() const;
  // Device error for a command that needs an open shift and no open
  // document (receipts, cash operations): 0 when it may go on.
  uint8_t ShiftRefusal() const;
  // Table 17, field 17: 4 for FFD 1.2.
  uint8_t FfdVersion() const;

 private:
  void Apply(AfterPrint after, TDateTime now);
};

}  // namespace tessan::emu
