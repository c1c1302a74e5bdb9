// Everything the emulated printer remembers, composed of one part per
// concern (state/: identity, mechanism and paper, shift and registers, the
// printer's documents, the fiscal storage with its archive and OFD queue,
// the scripted marking checks, the paper tape and what is loaded for
// printing) plus the settings tables. The control channel sets it from
// outside; nothing else keeps printer state.
//
// Every change of mode and every step of a document (a receipt opened,
// a position registered, the receipt closed or voided, the shift opened or
// closed, the storage's open document, a print that ends in a change of
// state) is a method here, so the mode byte, the shift, the storage and the
// tape move together in one place. Command handlers only read the request,
// call one of these and answer with what it returns: a device error, 0
// when the printer did it. The methods live in one file per area:
// PrinterState.cpp (modes, the clock, printing), ShiftTransitions.cpp,
// ReceiptTransitions.cpp and CorrectionTransitions.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/DateTime.h"
#include "core/model/SettingsTables.h"
#include "core/model/state/Correction.h"
#include "core/model/state/Document.h"
#include "core/model/state/DocumentLog.h"
#include "core/model/state/FiscalStorage.h"
#include "core/model/state/Identity.h"
#include "core/model/state/Marking.h"
#include "core/model/state/Mechanism.h"
#include "core/model/state/PrintMemory.h"
#include "core/model/state/Receipt.h"
#include "core/model/state/Shift.h"
#include "core/model/state/Tape.h"

namespace tessan::emu {

class Printout;

// Printer modes (low four bits of the mode byte).
namespace modes {
inline constexpr uint8_t kShiftOpen = 2;
inline constexpr uint8_t kShiftOpen24h = 3;
inline constexpr uint8_t kShiftClosed = 4;
inline constexpr uint8_t kDateToConfirm = 6;  // 22 was given a date, 23 must confirm it
inline constexpr uint8_t kDocumentOpen = 8;
}  // namespace modes

// A date as the clock commands carry it.
struct DeviceDate {
  uint8_t day = 0;
  uint8_t month = 0;
  uint8_t year = 0;  // year - 2000

  bool operator==(const DeviceDate&) const = default;
};

// The one TLV structure of FF0C and FF4D as the request carried it, or why
// it is not one (0x10 too long, 0x33 not exactly one structure). The printer
// tells the reason only after its own checks.
struct OneTlv {
  uint8_t error = 0;
  uint16_t tag = 0;
  Bytes whole;  // tag, length and value
};

// What the storage reports of the fiscal document a close made.
struct IssuedDocument {
  uint64_t change = 0;         // receipts: given back in cash
  uint16_t receiptNumber = 0;  // the receipt's number in the shift
  uint32_t number = 0;         // fiscal document number
  uint32_t sign = 0;           // fiscal sign
};

struct PrinterState {
  Identity identity;
  Mechanism mechanism;
  Shift shift;
  Document document;
  FiscalStorage fn;
  MarkingScript marking;
  Tape tape;
  DocumentLog printed;  // every document on paper, by operation
  PrintMemory memory;
  SettingsTables tables;
  // The receipt open in mode 8, between 8D and its close or void.
  std::optional<Receipt> receipt;

  // Who used the last password-carrying command (state answer byte 1).
  uint8_t operatorNumber = 30;
  uint8_t mode = modes::kShiftClosed;  // low nibble mode, high nibble its state
  // The printer's clock runs at the host clock's pace, shifted by this much.
  double clockOffsetDays = 0.0;
  // The date 22 gave, waiting for 23 in mode 6, and the mode byte to
  // return to.
  DeviceDate dateToConfirm;
  uint8_t modeBeforeDate = 0;
  // Until this moment of the monotonic clock the printer hears and says
  // nothing on any connection (the "mute" fault, the "silent" key).
  int64_t silentUntilMs = INT64_MIN;
  // The tape's items the running print puts on paper (Tape positions):
  // they come out in step with the print's time.
  uint64_t printFrom = 0;
  uint64_t printTo = 0;

  // --- Modes, time and printing (PrinterState.cpp) ---

  uint8_t ModeNumber() const { return mode & 0x0F; }
  // Forces a mode; modes that name a shift state keep the shift in step
  // (a shift that becomes open counts as opened now, mode 3 a day ago).
  void SetMode(uint8_t modeByte, TDateTime now);
  // Opens or closes the shift, moving modes 2, 3 and 4 along.
  void SetShiftOpen(bool open, TDateTime now);

  // Moves the printer on to the given moment: prints end (and do what
  // they leave to do), the paper comes out as far as the print has come, a
  // shift open for 24 hours turns to mode 3.
  void Advance(int64_t nowMs, TDateTime now);
  // Lets out the paper that is printed by now: the running print's share
  // of its items; without a print, everything but an open receipt, whose
  // lines wait for its close.
  void MovePaper(int64_t nowMs);

  // 22: a new date, to be confirmed; mode 6 until 23. Refused while a
  // shift is open (0x73) and for a date that does not exist (0x33).
  uint8_t OfferDate(const DeviceDate& date);
  // 23: the same date again sets the clock's date; either way mode 6 ends
  // and the printer returns to the mode it was in. 0x73 outside mode 6,
  // 0x33 for another date.
  uint8_t ConfirmDate(const DeviceDate& date, TDateTime now);
  // Moves the printer's clock so that it now reads `parts` (21, and 23
  // once confirmed); a moment that does not exist leaves it as it is.
  void MoveClockTo(const DateTimeParts& parts, TDateTime now);

  // Whether documents go on paper: table 17 field 7 asks for none.
  bool PrintsOnPaper() const;
  // Device error for a command that prints, 0 when it may print now.
  uint8_t PrintRefusal() const;
  // Prints a document; `after` happens when the print is through (at once
  // when nothing goes on paper).
  void Print(PrintKind kind, AfterPrint after, int64_t nowMs, TDateTime now);
  // 52: the header lines, centred, as a print of their own.
  uint8_t PrintHeader(int64_t nowMs, TDateTime now);
  // 25: the knife ends the document on the receipt tape; only printed
  // paper is cut (0x50 while a print runs).
  uint8_t CutPaper();

  // The mode of a printer without an open document: by the shift.
  uint8_t IdleMode() const;
  // Device error for a command that needs an open shift and no open
  // document (receipts, cash operations): 0 when it may go on.
  uint8_t ShiftRefusal() const;
  // Table 17, field 17: 4 for FFD 1.2.
  uint8_t FfdVersion() const;

  // --- The shift, the printer's reports and cash (ShiftTransitions.cpp) ---

  // FF41 and FF42: the storage opens its shift-opening or shift-closing
  // document (0x02 when the shift or the storage are not ready for it).
  uint8_t BeginShiftOpening();
  uint8_t BeginShiftClosing();
  // FF08: the storage's open document and its attributes go (0x02: none).
  uint8_t CancelStorageDocument();
  // E0: opens the shift (with or without FF41 before), makes its fiscal
  // document and prints the opening report.
  uint8_t OpenShift(int64_t nowMs, TDateTime now);
  // 41: prints the Z report; the shift closes, with its fiscal document
  // and its registers set back, only when the print is through.
  uint8_t PrintZReport(int64_t nowMs, TDateTime now);
  // One of the printer's reports that change nothing (X, tax, goods, by
  // dates or shifts, the OFD exchange): refused outside the shift modes and
  // while the printer cannot print; `body` writes its lines, the report
  // ends with the date and a cut and takes the next through document
  // number. A long print.
  // `kind` names it in the document log.
  uint8_t PrintReport(const char* kind, const std::function<void(Printout&)>& body, int64_t nowMs,
                      TDateTime now);
  // FF38: the storage's report on the state of settlements, a fiscal
  // document of its own (in any shift, with no storage document open),
  // printed with its fiscal data; `unsent` and `firstUnsent` are the queue
  // to the OFD as the report saw it, before the report joined it.
  uint8_t MakeSettlementsReport(int64_t nowMs, TDateTime now, uint32_t& unsent,
                                TDateTime& firstUnsent);
  // 50 and 51: cash into or out of the drawer, printed as a document of
  // its own with the next through document number.
  uint8_t MoveCash(bool deposit, uint64_t amount, int64_t nowMs, TDateTime now);

  // --- The receipt (ReceiptTransitions.cpp) ---

  // 8D: opens a receipt of a type (0..3) or a correction receipt of it:
  // mode 8, the storage's receipt document, a new through document number.
  uint8_t OpenReceipt(uint8_t type, bool correction);
  // FF46: registers a position; `name` as the request carried it (code page
  // 1251, maybe zero-padded). A sum of all ones is for the printer to work
  // out; any other must be price times quantity to the kopeck.
  uint8_t AddPosition(Position position, const Bytes& name);
  // The positions of the open receipt not yet printed go on its paper: at
  // the next position, the next line printed into the receipt, the close
  // or the void, once the attributes of the last one (FF4D) are in.
  void PrintPositions();
  // FF4D: an attribute of the position registered last.
  uint8_t AddPositionAttribute(const OneTlv& tlv);
  // FF0C: an attribute of the storage's open document.
  uint8_t AddDocumentAttribute(const OneTlv& tlv);
  // FF67: binds a marking code to the position registered last. Unless it
  // was not checked online, it must be the code checked and accepted last.
  uint8_t AssignMarking(const std::string& code, bool notCheckedOnline);
  // FF45: closes the receipt with its payments: the fiscal document, the
  // registers, the journal and the receipt's end on paper, then one print.
  uint8_t CloseReceipt(const ReceiptPayment& payment, int64_t nowMs, TDateTime now,
                       IssuedDocument& issued);
  // 88: voids the open receipt with its part in the storage and prints
  // its end.
  uint8_t VoidReceipt(int64_t nowMs, TDateTime now);

  // --- The older correction receipt (CorrectionTransitions.cpp) ---

  // FF35: the storage opens its correction document.
  uint8_t BeginCorrection();
  // FF4A: the figures of that correction receipt close it: the fiscal
  // document, the registers, the journal and the receipt on paper.
  uint8_t CloseCorrection(const CorrectionFigures& figures, int64_t nowMs, TDateTime now,
                          IssuedDocument& issued);

 private:
  void Apply(AfterPrint after, TDateTime now);
  // The storage's side of the shift. Each makes a fiscal document; closing
  // sets the shift's registers back to 0.
  void StartShift(TDateTime now);
  void EndShift(TDateTime now);
  // The receipt is over (closed or voided): back to the shift's mode.
  void EndReceipt();
};

}  // namespace tessan::emu
