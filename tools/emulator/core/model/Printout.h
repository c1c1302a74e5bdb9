// The lines the printer prints for the documents it makes itself (receipts,
// reports, cash operations), on the receipt tape in font 1. Nothing goes on
// paper when table 17 asks for documents not to be printed.
#pragma once

#include <string>
#include <string_view>

#include "core/model/PrinterState.h"

namespace tessan::emu {

// Where a receipt's fiscal data can be checked with the tax service.
inline constexpr const char* kTaxServiceSite = "www.nalog.gov.ru";
// "1.05", "1.1", "1.2" for the FFD version code of table 17 (2, 3, 4).
std::string FfdVersionText(uint8_t code);

class Printout {
 public:
  explicit Printout(PrinterState& state);

  void Line(std::string_view utf8);
  void Centre(std::string_view utf8);
  // A name on the left and a value on the right, the name cut to fit.
  void Pair(std::string_view left, std::string_view right);
  // What heads every document the printer makes, from the registration
  // (table 18): the organisation, the address and the place of settlement,
  // the taxpayer number.
  void Registration();
  // The cashier and the register's numbers (registration and serial). The
  // cashier is the one the fiscal document `made` names (tag 1021, and the
  // cashier's taxpayer number when it has tag 1203), else the operator
  // whose password the printer heard last.
  void Register(const JournalEntry* made);
  // The storage's part of a fiscal document: storage, document and sign,
  // the shift, the date and time.
  void FiscalFooter(const JournalEntry& entry);
  // The version of the fiscal data format the documents follow.
  void FfdVersion();
  // Where a receipt goes: the fiscal data operator (its name, taxpayer
  // number and site), the address the receipt is sent from, the tax
  // service's site.
  void ReceiptOperator();
  // The QR code of a receipt's fiscal data (FiscalDataText), centred.
  void FiscalQr(const JournalEntry& entry);
  // The shift's takings, VAT by operation and cash, as the X and Z reports
  // show them.
  void ShiftTotals();
  // A few blank lines, so that nothing printed touches the knife, and the cut.
  void Cut();

 private:
  PrinterState& state_;
  bool onPaper_;
  size_t width_;
};

}  // namespace tessan::emu
