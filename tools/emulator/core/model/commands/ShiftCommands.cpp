// Opening and closing the shift, and the reports that go with it. The
// storage's part comes first (FF41/FF42 open its document, which FF08 can
// cancel), then the printer's command does the work and prints. A Z report
// is a long print (submode 4) and closes the shift only when it is through
// (ShiftTransitions.cpp).
#include "core/model/Reports.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {

// 40: the X report (no parameters) -> operator. A long print.
void XReport(CommandCall& c) {
  const PrinterState& s = c.state;
  const auto lines = [&s](Printout& out) { XReportLines(out, s); };
  if (const uint8_t err = c.state.PrintReport("x-report", lines, c.nowMs, c.now))
    return c.Fail(err);
  c.AnswerOperator();
}

// 41: the Z report (no parameters) -> operator. The shift stays open while
// the report prints and closes when it is through.
void ZReport(CommandCall& c) {
  if (const uint8_t err = c.state.PrintZReport(c.nowMs, c.now)) return c.Fail(err);
  c.AnswerOperator();
}

// E0: opens the shift (no parameters) -> operator, and prints the opening
// report. Works with or without FF41 before it.
void OpenShift(CommandCall& c) {
  if (const uint8_t err = c.state.OpenShift(c.nowMs, c.now)) return c.Fail(err);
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
  if (const uint8_t err = c.state.BeginShiftOpening()) c.Fail(err);
}

// FF42: the storage opens its shift-closing document (no answer data).
void BeginShiftClose(CommandCall& c) {
  if (const uint8_t err = c.state.BeginShiftClosing()) c.Fail(err);
}

}  // namespace tessan::emu
