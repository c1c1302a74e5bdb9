// Reports that change nothing: the tax report, the goods report, the
// reports over a range of dates or shifts from the storage's documents and
// the storage's report on its exchange with the OFD. Each is one long print.
#include "core/model/Printout.h"
#include "core/model/commands/Command.h"
#include "core/model/state/Registers.h"
#include "fpCommon/base/Text.h"

namespace tessan::emu {
namespace {

// Reports print in the shift modes only; an open receipt comes first.
uint8_t ReportRefusal(const PrinterState& s) {
  switch (s.ModeNumber()) {
    case modes::kShiftOpen:
    case modes::kShiftOpen24h:
    case modes::kShiftClosed:
      return s.PrintRefusal();
    case modes::kDocumentOpen:
      return errors::kReceiptOpen;
    default:
      return errors::kWrongMode;
  }
}

void Finish(CommandCall& c, Printout& out) {
  out.Pair("", FormatDateTime("dd.mm.yy hh:nn", c.now));
  out.Cut();
  ++c.state.document.number;
  c.state.Print(PrintKind::kReport, AfterPrint::kNothing, c.nowMs, c.now);
}

// The shifts the storage closed whose closing falls into [first, last].
template <typename InRange>
void ListShifts(Printout& out, const PrinterState& s, InRange inRange) {
  int listed = 0;
  for (const JournalEntry& e : s.fn.journal) {
    if (e.type != fdTypes::kShiftClosing || !inRange(e)) continue;
    out.Pair(Format("СМЕНА %u (%u ЧЕКОВ)", e.shift, e.receiptsInShift),
             FormatDateTime("dd.mm.yy", e.time));
    ++listed;
  }
  out.Pair("ЗАКРЫТЫХ СМЕН", std::to_string(listed));
}

std::optional<TDateTime> ReadDate(ByteReader& params) {
  const int day = params.U8();
  const int month = params.U8();
  const int year = 2000 + params.U8();
  return TryEncodeDateTime(DateTimeParts{year, month, day, 0, 0, 0, 0});
}

}  // namespace

// 43: the shift's VAT by rate group and operation -> operator.
void TaxReport(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ReportRefusal(s)) return c.Fail(err);
  Printout out(s);
  out.Centre("ОТЧЕТ ПО НАЛОГАМ");
  const char* const groups[] = {"НДС 20/22%", "НДС 10%", "НДС 5%", "НДС 7%"};
  for (int r = 0; r < 4; ++r) {
    uint64_t sales = s.shift.cashRegisters[static_cast<size_t>(registers::kVat + 4 * r)];
    uint64_t returns = s.shift.cashRegisters[static_cast<size_t>(registers::kVat + 2 + 4 * r)];
    out.Pair(groups[r], MoneyText(sales) + " / " + MoneyText(returns));
  }
  Finish(c, out);
  c.AnswerOperator();
}

// 46: what the shift sold, by item name -> operator.
void GoodsReport(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ReportRefusal(s)) return c.Fail(err);
  Printout out(s);
  out.Centre("ОТЧЕТ ПО ТОВАРАМ");
  for (const auto& [name, line] : s.shift.goods) {
    out.Line(name);
    out.Pair(QuantityText(line.quantity), "=" + MoneyText(line.sum));
  }
  Finish(c, out);
  c.AnswerOperator();
}

// 66: report kind (0 brief, 1 detailed), first and last date (day, month,
// year - 2000) -> operator.
void ReportByDates(CommandCall& c) {
  const uint8_t kind = c.params.U8();
  const auto first = ReadDate(c.params);
  const auto last = ReadDate(c.params);
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (kind > 1) return c.Fail(errors::kBadParameters);
  if (!first || !last) return c.Fail(errors::kBadDate);
  if (*first > *last) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = ReportRefusal(s)) return c.Fail(err);
  Printout out(s);
  out.Centre(kind == 0 ? "КРАТКИЙ ОТЧЕТ ЗА ПЕРИОД" : "ПОЛНЫЙ ОТЧЕТ ЗА ПЕРИОД");
  out.Pair(FormatDateTime("dd.mm.yy", *first), FormatDateTime("dd.mm.yy", *last));
  ListShifts(out, s, [&](const JournalEntry& e) { return e.time >= *first && e.time < *last + 1; });
  Finish(c, out);
  c.AnswerOperator();
}

// 67: report kind, first and last shift (words) -> operator.
void ReportByShifts(CommandCall& c) {
  const uint8_t kind = c.params.U8();
  const uint16_t first = c.params.U16();
  const uint16_t last = c.params.U16();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (kind > 1 || first == 0 || first > last) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = ReportRefusal(s)) return c.Fail(err);
  Printout out(s);
  out.Centre(kind == 0 ? "КРАТКИЙ ОТЧЕТ ПО СМЕНАМ" : "ПОЛНЫЙ ОТЧЕТ ПО СМЕНАМ");
  out.Pair(Format("%u", first), Format("%u", last));
  ListShifts(out, s, [&](const JournalEntry& e) { return e.shift >= first && e.shift <= last; });
  Finish(c, out);
  c.AnswerOperator();
}

// FF38: the storage's report on its exchange with the OFD (no answer data).
void PrintOfdReport(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = ReportRefusal(s)) return c.Fail(err);
  const OfdQueue& ofd = s.fn.ofd;
  Printout out(s);
  out.Centre("ОТЧЕТ О СОСТОЯНИИ РАСЧЕТОВ");
  out.Pair("ФН:", s.fn.number);
  out.Pair("НЕПЕРЕДАННЫХ ФД:", std::to_string(ofd.unsent.size()));
  if (!ofd.unsent.empty()) {
    out.Pair("ФД НЕ ПЕРЕДАН С:", FormatDateTime("dd.mm.yy hh:nn", ofd.unsent.front().time));
    out.Pair("ПЕРВЫЙ НЕПЕРЕДАННЫЙ ФД:", std::to_string(ofd.unsent.front().number));
  }
  Finish(c, out);
}

}  // namespace tessan::emu
