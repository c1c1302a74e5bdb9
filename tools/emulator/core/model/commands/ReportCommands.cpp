// Reports that change nothing: the tax report, the goods report, the
// reports over a range of dates or shifts from the storage's documents and
// the storage's report on its exchange with the OFD. Each is one long print
// (PrinterState::PrintReport) of its lines (Reports.h).
#include "core/model/Reports.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

std::optional<TDateTime> ReadDate(ByteReader& params) {
  const int day = params.U8();
  const int month = params.U8();
  const int year = 2000 + params.U8();
  return TryEncodeDateTime(DateTimeParts{year, month, day, 0, 0, 0, 0});
}

// Prints a report of these lines -> operator.
void Report(CommandCall& c, const std::function<void(Printout&)>& lines) {
  if (const uint8_t err = c.state.PrintReport("report", lines, c.nowMs, c.now)) return c.Fail(err);
  c.AnswerOperator();
}

}  // namespace

// 43: the shift's VAT by rate group and operation -> operator.
void TaxReport(CommandCall& c) {
  const PrinterState& s = c.state;
  Report(c, [&s](Printout& out) { TaxReportLines(out, s); });
}

// 46: what the shift sold, by item name -> operator.
void GoodsReport(CommandCall& c) {
  const PrinterState& s = c.state;
  Report(c, [&s](Printout& out) { GoodsReportLines(out, s); });
}

// 66: report kind (0 brief, 1 detailed), first and last date (day, month,
// year - 2000) -> operator.
void ReportByDates(CommandCall& c) {
  const uint8_t kind = c.params.U8();
  const auto first = ReadDate(c.params);
  const auto last = ReadDate(c.params);
  if (c.BadFormat()) return;
  if (kind > 1) return c.Fail(errors::kBadParameters);
  if (!first || !last) return c.Fail(errors::kBadDate);
  if (*first > *last) return c.Fail(errors::kBadParameters);
  const PrinterState& s = c.state;
  Report(c, [&](Printout& out) { DatesReportLines(out, s, kind, *first, *last); });
}

// 67: report kind, first and last shift (words) -> operator.
void ReportByShifts(CommandCall& c) {
  const uint8_t kind = c.params.U8();
  const uint16_t first = c.params.U16();
  const uint16_t last = c.params.U16();
  if (c.BadFormat()) return;
  if (kind > 1 || first == 0 || first > last) return c.Fail(errors::kBadParameters);
  const PrinterState& s = c.state;
  Report(c, [&](Printout& out) { ShiftsReportLines(out, s, kind, first, last); });
}

// FF38: the storage's report on the state of settlements, a fiscal
// document -> its number (4), fiscal sign (4), the documents not yet sent
// to the OFD (4) and the first one's date (year - 2000, month, day).
void PrintOfdReport(CommandCall& c) {
  uint32_t unsent = 0;
  TDateTime firstUnsent = c.now;
  if (const uint8_t err = c.state.MakeSettlementsReport(c.nowMs, c.now, unsent, firstUnsent)) {
    return c.Fail(err);
  }
  const FiscalStorage& fn = c.state.fn;
  PutLE(c.data, fn.lastFdNumber, 4);
  PutLE(c.data, fn.SignOf(fn.lastFdNumber), 4);
  PutLE(c.data, unsent, 4);
  Bytes date;
  PutFnDateTime(date, firstUnsent);
  c.data.insert(c.data.end(), date.begin(), date.begin() + 3);
}

}  // namespace tessan::emu
