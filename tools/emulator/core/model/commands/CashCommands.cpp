// Cash deposited into and withdrawn from the drawer: printed documents of
// the printer, not fiscal documents of the storage (PrinterState::MoveCash).
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

// 50 and 51: amount (5) -> operator, through document number (word).
void CashOperation(CommandCall& c, bool deposit) {
  const uint64_t amount = c.params.Le(5);
  if (c.BadFormat()) return;
  if (const uint8_t err = c.state.MoveCash(deposit, amount, c.nowMs, c.now)) return c.Fail(err);
  c.AnswerOperator();
  PutLE(c.data, c.state.document.number, 2);
}

}  // namespace

void CashIn(CommandCall& c) {
  CashOperation(c, true);
}

void CashOut(CommandCall& c) {
  CashOperation(c, false);
}

}  // namespace tessan::emu
