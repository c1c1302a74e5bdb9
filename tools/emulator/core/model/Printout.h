// The lines the printer prints for the documents it makes itself (receipts,
// reports, cash operations), on the receipt tape in font 1. Nothing goes on
// paper when table 17 asks for documents not to be printed.
#pragma once

#include <string>
#include <string_view>

#include "core/model/PrinterState.h"

namespace tessan::emu {

class Printout {
 public:
  explicit Printout(PrinterState& state);

  void Line(std::string_view utf8);
  void Centre(std::string_view utf8);
  // A name on the left and a value on the right, the name cut to fit.
  void Pair(std::string_view left, std::string_view right);
  // The storage's part of a fiscal document: storage, document and sign.
  void FiscalFooter(const JournalEntry& entry);
  // The shift's takings, VAT and cash, as the X and Z reports show them.
  void ShiftTotals();
  void Cut();

 private:
  PrinterState& state_;
  bool onPaper_;
  size_t width_;
};

}  // namespace tessan::emu
