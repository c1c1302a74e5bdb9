// The end of a document on paper: the header (cliché) that 52 prints at the
// top of the next document, the printer's print status (D1) and the knife
// (25). The header is a print of its own: the printer is busy with it for
// the operation print length (submode 5). The knife cuts only paper that is
// printed, so 25 is refused with 0x50 while a print runs; D1 answer byte 10,
// bit 0, tells when it is through.
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

constexpr uint8_t kPrintFinished = 0x01;  // D1 byte 10, bit 0
constexpr uint8_t kCutFull = 0x00;
constexpr uint8_t kCutPartial = 0x01;

}  // namespace

// 52: no parameters -> operator. The header lines, centred, on the receipt tape.
void PrintHeader(CommandCall& c) {
  if (const uint8_t err = c.state.PrintHeader(c.nowMs, c.now)) return c.Fail(err);
  c.AnswerOperator();
}

// D1: no parameters -> 1-9 the mechanism's error bytes (all zero: no
// error), 10 print status (bit 0: the printer has finished printing, the
// knife may cut).
void GetPrintStatus(CommandCall& c) {
  const Mechanism& m = c.state.mechanism;
  const bool finished =
      !m.Job() && m.submode != submodes::kPrinting && m.submode != submodes::kPrintingReport;
  c.data.assign(9, 0);
  c.data.push_back(finished ? kPrintFinished : 0);
}

// 25: cut type (byte, 0 full, 1 partial) -> operator. Ends the document on
// the receipt tape.
void Cut(CommandCall& c) {
  const uint8_t type = c.params.U8();
  if (c.BadFormat()) return;
  if (type != kCutFull && type != kCutPartial) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = c.state.CutPaper()) return c.Fail(err);
  c.AnswerOperator();
}

}  // namespace tessan::emu
