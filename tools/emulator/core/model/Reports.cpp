/*
 * Builds the body of each report that changes nothing, from a PrinterState it only reads. Each
 * function writes its lines into the Printout it is given. The data comes from the shift's
 * registers and goods or from the storage's journal and OFD queue. The two range reports share
 * ListShifts and differ only in the predicate they pass, by date or by shift number.
 */
#include "core/model/Reports.h"

#include "base/Text.h"
#include "core/model/PrinterState.h"
#include "core/model/Printout.h"
#include "core/model/state/Registers.h"

namespace tessan::emu {
namespace {

// The shifts the storage closed whose closing the filter takes.
template <typename InRange>
void ListShifts(Printout& out, const PrinterState& s, InRange inRange) {
  int listed = 0;
  for (const JournalEntry& e : s.fn.journal) {
    // Only shift-closing entries are listed, so an open shift and every other document never
    // appear. When nothing passes the filter, the only line printed is the total of 0.
    if (e.type != fdTypes::kShiftClosing || !inRange(e)) continue;
    out.Pair(Format("СМЕНА %u (%u ЧЕКОВ)", e.shift, e.receiptsInShift),
             FormatDateTime("dd.mm.yy", e.time));
    ++listed;
  }
  out.Pair("ЗАКРЫТЫХ СМЕН", std::to_string(listed));
}

}  // namespace

void XReportLines(Printout& out, const PrinterState& s) {
  out.Centre("ОТЧЕТ БЕЗ ГАШЕНИЯ");
  out.Pair("СМЕНА:", std::to_string(s.shift.number));
  out.ShiftTotals();
}

void TaxReportLines(Printout& out, const PrinterState& s) {
  out.Centre("ОТЧЕТ ПО НАЛОГАМ");
  const char* const groups[] = {"НДС 20/22%", "НДС 10%", "НДС 5%", "НДС 7%"};
  for (int r = 0; r < 4; ++r) {
    // Each VAT group takes four registers starting at registers::kVat, with sales at offset 0 and
    // returns at offset 2. So group r=1 (10%) reads kVat+4 and kVat+6.
    uint64_t sales = s.shift.cashRegisters[static_cast<size_t>(registers::kVat + 4 * r)];
    uint64_t returns = s.shift.cashRegisters[static_cast<size_t>(registers::kVat + 2 + 4 * r)];
    out.Pair(groups[r], MoneyText(sales) + " / " + MoneyText(returns));
  }
}

void GoodsReportLines(Printout& out, const PrinterState& s) {
  out.Centre("ОТЧЕТ ПО ТОВАРАМ");
  for (const auto& [name, line] : s.shift.goods) {
    out.Line(name);
    out.Pair(QuantityText(line.quantity), "=" + MoneyText(line.sum));
  }
}

void DatesReportLines(Printout& out, const PrinterState& s, uint8_t kind, TDateTime first,
                      TDateTime last) {
  out.Centre(kind == 0 ? "КРАТКИЙ ОТЧЕТ ЗА ПЕРИОД" : "ПОЛНЫЙ ОТЧЕТ ЗА ПЕРИОД");
  out.Pair(FormatDateTime("dd.mm.yy", first), FormatDateTime("dd.mm.yy", last));
  // `first` is inclusive. Comparing below `last + 1` takes in every entry of the day `last`
  // itself, not only the ones up to its start.
  ListShifts(out, s, [&](const JournalEntry& e) { return e.time >= first && e.time < last + 1; });
}

void ShiftsReportLines(Printout& out, const PrinterState& s, uint8_t kind, uint16_t first,
                       uint16_t last) {
  out.Centre(kind == 0 ? "КРАТКИЙ ОТЧЕТ ПО СМЕНАМ" : "ПОЛНЫЙ ОТЧЕТ ПО СМЕНАМ");
  out.Pair(Format("%u", first), Format("%u", last));
  // Both shift numbers are inclusive: a range of 5 to 5 lists shift 5 alone.
  ListShifts(out, s, [&](const JournalEntry& e) { return e.shift >= first && e.shift <= last; });
}

void OfdReportLines(Printout& out, const PrinterState& s) {
  const OfdQueue& ofd = s.fn.ofd;
  out.Centre("ОТЧЕТ О СОСТОЯНИИ РАСЧЕТОВ");
  out.Pair("ФН:", s.fn.number);
  out.Pair("НЕПЕРЕДАННЫХ ФД:", std::to_string(ofd.unsent.size()));
  // The front entry is read only when the queue holds something; an empty queue prints just the
  // count 0.
  if (!ofd.unsent.empty()) {
    out.Pair("ФД НЕ ПЕРЕДАН С:", FormatDateTime("dd.mm.yy hh:nn", ofd.unsent.front().time));
    out.Pair("ПЕРВЫЙ НЕПЕРЕДАННЫЙ ФД:", std::to_string(ofd.unsent.front().number));
  }
}

}  // namespace tessan::emu
