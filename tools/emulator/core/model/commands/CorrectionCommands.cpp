// The older correction receipt: FF35 opens the storage's correction
// document, FF0C gives its texts, FF4A carries its figures and closes it
// (CorrectionTransitions.cpp).
#include "core/model/commands/Command.h"

namespace tessan::emu {

// FF35: opens the storage's correction document (no parameters).
void BeginCorrection(CommandCall& c) {
  if (const uint8_t err = c.state.BeginCorrection()) c.Fail(err);
}

// FF4A: correction type (1173), calculation sign (1054), then twelve sums
// (5 each): total (1020), cash (1031), electronic (1081), prepayment (1215),
// credit (1216), counter-provision (1217), VAT 20 % (1102), 10 % (1103),
// 0 % (1104), without VAT (1105), 20/120 (1106), 10/110 (1107); then the
// taxation system (1055). Answer: receipt number in the shift (2), fiscal
// document number (4), fiscal sign (4).
void CloseCorrection(CommandCall& c) {
  CorrectionFigures figures;
  figures.type = c.params.U8();
  figures.sign = c.params.U8();
  for (uint64_t& v : figures.sums)
    v = c.params.Le(5);
  figures.taxation = c.params.U8();
  if (c.BadFormat()) return;
  IssuedDocument issued;
  if (const uint8_t err = c.state.CloseCorrection(figures, c.nowMs, c.now, issued)) {
    return c.Fail(err);
  }
  PutLE(c.data, issued.receiptNumber, 2);
  PutLE(c.data, issued.number, 4);
  PutLE(c.data, issued.sign, 4);
}

}  // namespace tessan::emu
