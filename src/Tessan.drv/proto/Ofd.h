// The fiscal data operator (ОФД) as documents meet it: before a receipt the
// age of the oldest document the operator has not received is checked
// against the configured limits, and the operator's connection state can be
// printed as a report.
#pragma once

namespace tessan {

class TPrinter;
class TUFRresult;

// Fails with the backlog error text when unsent documents are older than
// OFDStatusUnsendErrorTime; shows the backlog warning to the operator when
// they are older than OFDStatusUnsendWarningTime.
bool CheckOfdBacklog(TPrinter& printer, TUFRresult& result);

// Prints the OFD status report; the shift must be closed.
bool PrintOfdStatusReport(TPrinter& printer, TUFRresult& result);

}  // namespace tessan
