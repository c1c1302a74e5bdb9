// The jobs of a receipt's close that follow its checks and figures
// (Receipt::CloseRefusal, Settle, VatByTaxByte): what the storage signs,
// what the journal keeps and what goes on paper. PrinterState::CloseReceipt
// runs them in order, with the registers (Registers.h) between.
#pragma once

#include "core/Bytes.h"
#include "core/model/state/Journal.h"
#include "core/model/state/Receipt.h"
#include "core/model/state/Shift.h"

namespace tessan::emu {

class Printout;
class SettingsTables;

// The storage's document of the receipt: shift, number in the shift,
// calculation sign, taxation system, the positions, the total, the payments
// by group and the VAT sums by rate. The storage adds its own structures
// and the open document's attributes when it signs it.
Bytes ReceiptDocument(const Receipt& receipt, const ClosedFigures& figures, const Shift& shift,
                      const SettingsTables& tables);
// The journal's entry of it; a correction receipt's type comes from the
// storage's attributes (tag 1173) given before the close.
JournalEntry ReceiptJournalEntry(const Receipt& receipt, const ClosedFigures& figures,
                                 const Shift& shift, const Bytes& documentAttributes);
// The receipt's end on paper: total, rounding, payments, change, VAT, the
// storage's footer of the document made, and the cut.
void PrintReceiptEnd(Printout& out, const ClosedFigures& figures, const JournalEntry& made);

}  // namespace tessan::emu
