// What the printer's reports that change nothing print between their title
// and their last line (PrinterState::PrintReport adds the date and the cut):
// the X report, the tax and goods reports, the reports over a range of
// dates or shifts from the storage's documents and the storage's report on
// its exchange with the OFD.
#pragma once

#include <cstdint>

#include "base/DateTime.h"

namespace tessan::emu {

class Printout;
struct PrinterState;

// 40: the shift's totals so far.
void XReportLines(Printout& out, const PrinterState& s);
// 43: the shift's VAT by rate group, sales against returns.
void TaxReportLines(Printout& out, const PrinterState& s);
// 46: what the shift sold, by item name.
void GoodsReportLines(Printout& out, const PrinterState& s);
// 66: kind 0 brief, 1 detailed; the shifts closed from `first` to the end
// of the day `last`.
void DatesReportLines(Printout& out, const PrinterState& s, uint8_t kind, TDateTime first,
                      TDateTime last);
// 67: the shifts closed from number `first` to `last`.
void ShiftsReportLines(Printout& out, const PrinterState& s, uint8_t kind, uint16_t first,
                       uint16_t last);
// FF38: the documents the storage has not handed to the OFD.
void OfdReportLines(Printout& out, const PrinterState& s);

}  // namespace tessan::emu
