// The older correction receipt: FF35 opens the storage's correction
// document, FF0C gives its texts (ReceiptTransitions.cpp), FF4A carries its
// figures and closes it.
#include "core/model/CorrectionClose.h"
#include "core/model/PrinterState.h"
#include "core/model/Printout.h"
#include "core/model/ReceiptClose.h"
#include "core/model/state/Registers.h"

namespace tessan::emu {

uint8_t PrinterState::BeginCorrection() {
  if (const uint8_t err = ShiftRefusal()) return err;
  if (fn.openDocument != fnDocuments::kNone) return errors::kFnState;
  fn.openDocument = fnDocuments::kCorrection;
  fn.documentData = 0;
  return errors::kOk;
}

uint8_t PrinterState::CloseCorrection(const CorrectionFigures& request, int64_t nowMs,
                                      TDateTime now, IssuedDocument& issued) {
  // The checks, the payments and the VAT.
  if (fn.openDocument != fnDocuments::kCorrection || receipt) return errors::kFnState;
  if (const uint8_t err = CorrectionRefusal(request, fn.registeredTaxSystems)) return err;
  if (const uint8_t err = PrintRefusal()) return err;
  const ClosedFigures figures = SettleCorrection(request, tables);
  const uint8_t receiptType = ReceiptTypeOfSign(request.sign);
  if (!DrawerCovers(shift, CashMovement(receiptType, figures))) return errors::kNotEnoughCash;

  // The storage's document and the journal's entry of it.
  ++shift.receiptNumber;
  const JournalEntry& made = fn.Issue(
      fdTypes::kCorrection, now,
      CorrectionDocument(request, shift, RegistrationTags(tables, operatorNumber, fn.attributes)),
      CorrectionJournalEntry(request, figures, shift));
  // The registers.
  RecordReceipt(shift, receiptType, true, figures, CorrectionVatGroups(request, tables));
  // The paper.
  Printout out(*this);
  PrintCorrection(out, request, made);

  issued = IssuedDocument{0, shift.receiptNumber, made.number, made.sign};
  ++document.number;
  printed.Add({document.number, ReceiptKind(receiptType, true), now, made.number, made.sign,
               request.Total()});
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

}  // namespace tessan::emu
