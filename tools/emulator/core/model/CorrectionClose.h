// The jobs of the older correction receipt's close that follow its checks
// and figures (CorrectionRefusal, SettleCorrection): what the storage signs,
// what the journal keeps and what goes on paper. PrinterState::
// CloseCorrection runs them in order, with the registers (Registers.h)
// between.
#pragma once

#include "core/Bytes.h"
#include "core/model/state/Correction.h"
#include "core/model/state/Journal.h"
#include "core/model/state/Shift.h"

namespace tessan::emu {

class Printout;

// The storage's document: shift, number in the shift, correction type,
// calculation sign, taxation system, the registration's tags
// (RegistrationTags), then the total and the payments, and the VAT sums
// that are not zero.
Bytes CorrectionDocument(const CorrectionFigures& request, const Shift& shift,
                         const Bytes& registration);
// The journal's entry of it: no positions, the settled figures.
JournalEntry CorrectionJournalEntry(const CorrectionFigures& request, const ClosedFigures& figures,
                                    const Shift& shift);
// The correction receipt on paper: title, total, cash and electronic
// payments, the taxation system and the receipt's footer.
void PrintCorrection(Printout& out, const CorrectionFigures& request, const JournalEntry& made);

}  // namespace tessan::emu
