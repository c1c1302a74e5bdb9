// The fiscal data operator (ОФД) as documents meet it: before a receipt the
// age of the oldest document the operator has not received is checked
// against the configured limits, and the operator's connection state can be
// printed as a report.
#pragma once

#include <cstdint>

namespace tessan {

class TPrinter;
class TUFRresult;

// Fails with the backlog error text when unsent documents are older than
// OFDStatusUnsendErrorTime; shows the backlog warning to the operator when
// they are older than OFDStatusUnsendWarningTime.
bool CheckOfdBacklog(TPrinter& printer, TUFRresult& result);

// The storage's report on the state of settlements with the OFD, a fiscal
// document; the shift must be closed. `fingerprint` names the request, so
// that its repeat after a lost answer finds the report made.
bool PrintOfdStatusReport(TPrinter& printer, uint64_t fingerprint, TUFRresult& result);

}  // namespace tessan
