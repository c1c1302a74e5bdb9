// Cash deposited into and withdrawn from the drawer: printed documents of
// the printer, not fiscal documents of the storage.
#include "core/model/Printout.h"
#include "core/model/commands/Command.h"
#include "core/model/state/Registers.h"
#include "fpCommon/base/Text.h"

namespace tessan::emu {
namespace {

// 50 and 51: amount (5) -> operator, through document number (word).
void CashOperation(CommandCall& c, bool deposit) {
  const uint64_t amount = c.params.Le(5);
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (const uint8_t err = s.ShiftRefusal()) return c.Fail(err);
  if (amount == 0) return c.Fail(errors::kBadParameters);
  if (!deposit && s.shift.cashRegisters[registers::kCashInDrawer] < amount) {
    return c.Fail(errors::kNotEnoughCash);
  }
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  RecordCash(s.shift, deposit, amount);
  ++s.document.number;
  Printout out(s);
  out.Centre(deposit ? "ВНЕСЕНИЕ" : "ВЫПЛАТА");
  out.Pair("СУММА", "=" + MoneyText(amount));
  out.Pair("НАЛИЧНЫХ В КАССЕ", "=" + MoneyText(s.shift.cashRegisters[registers::kCashInDrawer]));
  out.Pair("", FormatDateTime("dd.mm.yy hh:nn", c.now));
  out.Cut();
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);
  c.AnswerOperator();
  PutLE(c.data, s.document.number, 2);
}

}  // namespace

void CashIn(CommandCall& c) {
  CashOperation(c, true);
}

void CashOut(CommandCall& c) {
  CashOperation(c, false);
}

}  // namespace tessan::emu
