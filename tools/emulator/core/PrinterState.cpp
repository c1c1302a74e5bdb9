/*
 * Keeps the mode byte and the shift flag in step and runs the paper side of printing. SetMode and
 * SetShiftOpen keep modes 2, 3 and 4 matched to the shift. Advance applies finished print work and
 * raises an open shift to mode 3 after a day. Print runs the follow-up action at once when paper
 * output is off, and otherwise starts the mechanism and applies whatever it has already finished.
 * Opening and closing a shift clear the storage's open document and issue a fiscal document
 * carrying the shift number.
 */
#include "core/PrinterState.h"

namespace tessan::emu {

void PrinterState::SetMode(uint8_t modeByte, TDateTime now) {
  mode = modeByte;
  switch (ModeNumber()) {
    case modes::kShiftOpen:
      if (!shift.open) shift.openedAt = now;
      shift.open = true;
      break;
    case modes::kShiftOpen24h:
      // TDateTime counts days, so setting openedAt a whole day back makes the shift read as over
      // 24 hours; a shift already older than that keeps its time.
      if (!shift.open || now - shift.openedAt < 1.0) shift.openedAt = now - 1.0;
      shift.open = true;
      break;
    case modes::kShiftClosed:
      shift.open = false;
      break;
    default:
      break;
  }
}

void PrinterState::SetShiftOpen(bool open, TDateTime now) {
  const uint8_t m = ModeNumber();
  if (m == modes::kShiftOpen || m == modes::kShiftOpen24h || m == modes::kShiftClosed) {
    SetMode(open ? modes::kShiftOpen : modes::kShiftClosed, now);
  } else {
    // Modes outside the shift states, such as 8 with a document open, keep their byte and change
    // only the flag.
    if (open && !shift.open) shift.openedAt = now;
    shift.open = open;
  }
}

void PrinterState::Advance(int64_t nowMs, TDateTime now) {
  Apply(mechanism.Advance(nowMs), now);
  // For example, a shift opened at 45658.5 becomes mode 3 from 45659.5 on.
  if (shift.open && ModeNumber() == modes::kShiftOpen && now - shift.openedAt >= 1.0) {
    mode = modes::kShiftOpen24h;
  }
}

bool PrinterState::PrintsOnPaper() const {
  return tables.Number(tables::kRegional, 1, tables::kDoNotPrintField) == 0;
}

uint8_t PrinterState::PrintRefusal() const {
  const uint8_t refusal = mechanism.PrintRefusal();
  // Without paper output only a print still running stands in the way.
  if (!PrintsOnPaper() && refusal != errors::kPrinting) return errors::kOk;
  return refusal;
}

void PrinterState::Print(PrintKind kind, AfterPrint after, int64_t nowMs, TDateTime now) {
  if (!PrintsOnPaper()) return Apply(after, now);
  mechanism.StartPrint(kind, after, nowMs);
  Apply(mechanism.Advance(nowMs), now);
}

void PrinterState::OpenShift(TDateTime now) {
  ++shift.number;
  shift.receiptNumber = 0;
  SetMode(modes::kShiftOpen, now);
  // Needed because SetMode keeps openedAt when the shift was already open.
  shift.openedAt = now;
  fn.openDocument = fnDocuments::kNone;
  fn.documentData = 0;
  Bytes body;
  PutTlv(body, 1038, TlvNumber(shift.number, 4));
  fn.Issue(fdTypes::kShiftOpening, now, std::move(body));
}

void PrinterState::CloseShift(TDateTime now) {
  SetMode(modes::kShiftClosed, now);
  fn.openDocument = fnDocuments::kNone;
  fn.documentData = 0;
  Bytes body;
  PutTlv(body, 1038, TlvNumber(shift.number, 4));
  PutTlv(body, 1118, TlvNumber(shift.receiptNumber, 4));  // receipts in the shift
  fn.Issue(fdTypes::kShiftClosing, now, std::move(body));
}

void PrinterState::Apply(AfterPrint after, TDateTime now) {
  switch (after) {
    case AfterPrint::kCloseShift:
      CloseShift(now);
      break;
    case AfterPrint::kNothing:
      break;
  }
}

}  // namespace tessan::emu
