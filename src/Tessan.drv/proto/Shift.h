// The shift as documents need it: the cashier's name in the printer's
// operator table and opening a shift on demand. Receipts, cash operations,
// reports and the marking check all open a closed shift before they start.
#pragma once

#include <string>

namespace tessan {

class TPrinter;
class TOperator_Tag;
class TUFRresult;

// The cashier name the printer prints: CashierNamePrefix and the operator's
// Name (one blank when it is empty), written to the system administrator's
// row of the operator table unless it already holds it.
bool WriteCashierName(TPrinter& printer, const TOperator_Tag& cashier, TUFRresult& result);

// Opens the shift when it is closed. With refuseOver24h, a shift older
// than 24 hours fails with code 201 instead.
bool OpenShiftIfClosed(TPrinter& printer, const TOperator_Tag& cashier, bool refuseOver24h,
                       TUFRresult& result);

// Table 17, row 1, field 7: 1 when documents are not printed on paper.
void WriteNonPaperFlag(TPrinter& printer, bool nonPaper);

}  // namespace tessan
