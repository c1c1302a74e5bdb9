// Receipts and other documents.
#include "core/commands/Command.h"

namespace tessan::emu {

// 88: voids the open document, together with its fiscal-storage part, and
// prints the voided receipt's end.
void VoidReceipt(CommandCall& c) {
  PrinterState& s = c.state;
  if (s.ModeNumber() != modes::kDocumentOpen) return c.Fail(errors::kReceiptClosed);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  s.mode = s.shift.open ? modes::kShiftOpen : modes::kShiftClosed;
  s.document.operations = 0;
  s.fn.openDocument = fnDocuments::kNone;
  s.fn.documentData = 0;
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);
  c.AnswerOperator();
}

}  // namespace tessan::emu
