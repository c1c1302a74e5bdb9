// The shift as documents need it: the cashier's name in the printer's
// operator table and opening a shift on demand. Receipts, cash operations,
// reports and the marking check all open a closed shift before they start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessan {

class TPrinter;
class TOperator_Tag;
class TUFRresult;

// The cashier name the printer prints: CashierNamePrefix and the operator's
// Name (one blank when it is empty), written to the system administrator's
// row of the operator table unless it already holds it.
bool WriteCashierName(TPrinter& printer, const TOperator_Tag& cashier, TUFRresult& result);

// Opens the shift when it is closed. With refuseOver24h, a shift older
// than 24 hours fails with code 201 instead. `ownDocument` is the host
// document's fingerprint when the shift opening is the call's own document
// (the shift opening report), so that a repeat of it is recognised.
bool OpenShiftIfClosed(TPrinter& printer, const TOperator_Tag& cashier, bool refuseOver24h,
                       TUFRresult& result, std::optional<uint64_t> ownDocument = std::nullopt);

// Table 17, row 1, field 7 ("do not print") for one document: written when
// it differs and put back when the document is done, so that a document
// without paper (an electronic receipt, a non-paper Z report) never leaves
// the printer silent for the reports and cash operations after it.
class TNonPaperScope {
 public:
  TNonPaperScope(TPrinter& printer, bool nonPaper);
  ~TNonPaperScope();
  TNonPaperScope(const TNonPaperScope&) = delete;
  TNonPaperScope& operator=(const TNonPaperScope&) = delete;

  // The value the scope replaced and puts back; none when it wrote nothing.
  // A document's mark keeps it, so that a repeat puts it back when this
  // call could not (the link broke).
  std::optional<uint8_t> Replaced() const;

 private:
  TPrinter& printer_;
  std::optional<std::vector<uint8_t>> replaced_;
};

}  // namespace tessan
