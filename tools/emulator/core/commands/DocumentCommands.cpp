// Receipts and other documents.
#include "core/commands/Command.h"

namespace tessan::emu {

// 88: voids the open document, together with its fiscal-storage part.
void VoidReceipt(CommandCall& c) {
  PrinterState& s = c.state;
  if (s.ModeNumber() != modes::kDocumentOpen) return c.Fail(errors::kReceiptClosed);
  s.mode = s.shiftOpen ? modes::kShiftOpen : modes::kShiftClosed;
  s.fnDocument = 0;
  s.fnDocumentData = 0;
  c.AnswerOperator();
}

}  // namespace tessan::emu
