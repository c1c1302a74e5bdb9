// The register files: money registers (1A) and operation registers (1B).
// Both answer the operator first, as the printer's register reads do.
#include "core/model/commands/Command.h"

namespace tessan::emu {

// 1A: register number (byte) -> operator, value (6 bytes).
void GetCashRegister(CommandCall& c) {
  const uint8_t reg = c.params.U8();
  if (c.BadFormat()) return;
  if (reg >= kCashRegisterCount) return c.Fail(errors::kBadParameters);
  c.AnswerOperator();
  PutLE(c.data, c.state.shift.cashRegisters[reg], 6);
}

// 1B: register number (byte) -> operator, value (word).
void GetOperationRegister(CommandCall& c) {
  const uint8_t reg = c.params.U8();
  if (c.BadFormat()) return;
  if (reg >= kOperationRegisterCount) return c.Fail(errors::kBadParameters);
  c.AnswerOperator();
  PutLE(c.data, c.state.shift.operationRegisters[reg], 2);
}

}  // namespace tessan::emu
