// Opening and closing the shift, and the reports that go with it. The
// storage's part comes first (FF41/FF42 open its document, which FF08 can
// cancel), then the printer's command does the work and prints. A Z report
// is a long print (submode 4) and closes the shift only when it is through.
#include "core/model/Printout.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

// The modes in which a report or a shift command makes sense at all. An
// open receipt comes first, as the printer sees it.
uint8_t ShiftModeRefusal(const PrinterState& s) {
  switch (s.ModeNumber()) {
    case modes::kShiftOpen:
    case modes::kShiftOpen24h:
    case modes::kShiftClosed:
      return errors::kOk;
    case modes::kDocumentOpen:
      return errors::kReceiptOpen;
    default:
      return errors::kWrongMode;
  }
}

}  // namespace

// 40: the X report (no parameters) -> operator. A long print.
void XReport(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ShiftModeRefusal(s)) return c.Fail(err);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  ++s.document.number;
  Printout out(s);
  out.Centre("ОТЧЕТ БЕЗ ГАШЕНИЯ");
  out.Pair("СМЕНА:", std::to_string(s.shift.number));
  out.ShiftTotals();
  out.Pair("", FormatDateTime("dd.mm.yy hh:nn", c.now));
  out.Cut();
  s.Print(PrintKind::kReport, AfterPrint::kNothing, c.nowMs, c.now);
  c.AnswerOperator();
}

// 41: the Z report (no parameters) -> operator. The shift stays open while
// the report prints and closes when it is through.
void ZReport(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ShiftModeRefusal(s)) return c.Fail(err);
  if (!s.shift.open) return c.Fail(errors::kShiftNotOpen);
  if (s.fn.openDocument != fnDocuments::kNone && s.fn.openDocument != fnDocuments::kShiftClosing) {
    return c.Fail(errors::kFnState);
  }
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  ++s.document.number;
  // The report shows the shift as it ends; the storage's closing document
  // comes when the print is through.
  Printout out(s);
  out.Centre("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ");
  out.Pair("СМЕНА:", std::to_string(s.shift.number));
  out.ShiftTotals();
  out.Pair("ФН:", s.fn.number);
  out.Pair("ФД:", std::to_string(s.fn.lastFdNumber + 1));
  out.Pair("", FormatDateTime("dd.mm.yy hh:nn", c.now));
  out.Cut();
  s.Print(PrintKind::kReport, AfterPrint::kCloseShift, c.nowMs, c.now);
  c.AnswerOperator();
}

// E0: opens the shift (no parameters) -> operator, and prints the opening
// report. Works with or without FF41 before it.
void OpenShift(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ShiftModeRefusal(s)) return c.Fail(err);
  if (s.shift.open) return c.Fail(errors::kShiftIsOpen);
  if (s.fn.openDocument != fnDocuments::kNone && s.fn.openDocument != fnDocuments::kShiftOpening) {
    return c.Fail(errors::kFnState);
  }
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  ++s.document.number;
  s.OpenShift(c.now);
  Printout out(s);
  out.Centre("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ");
  out.FiscalFooter(s.fn.journal.back());
  out.Cut();
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);
  c.AnswerOperator();
}

// FF40: shift open (byte), shift number (word), receipt number in the shift (word).
void GetShiftStatus(CommandCall& c) {
  const Shift& shift = c.state.shift;
  c.data.push_back(shift.open ? 1 : 0);
  PutLE(c.data, shift.number, 2);
  PutLE(c.data, shift.receiptNumber, 2);
}

// FF41: the storage opens its shift-opening document (no answer data).
void BeginShiftOpen(CommandCall& c) {
  FiscalStorage& fn = c.state.fn;
  if (c.state.shift.open || fn.openDocument != fnDocuments::kNone) return c.Fail(errors::kFnState);
  fn.openDocument = fnDocuments::kShiftOpening;
}

// FF42: the storage opens its shift-closing document (no answer data).
void BeginShiftClose(CommandCall& c) {
  FiscalStorage& fn = c.state.fn;
  if (!c.state.shift.open || fn.openDocument != fnDocuments::kNone) {
    return c.Fail(errors::kFnState);
  }
  fn.openDocument = fnDocuments::kShiftClosing;
}

}  // namespace tessan::emu
