// The end of a receipt: payments, rounding and taxation system into the
// close command, and the new fiscal document's data for the host (its
// fiscal QR text).
#pragma once

#include <cstdint>

namespace tessan {

class TPrinter;
class TReceipt_Tag;
class TfpStatus;
class TUFRresult;

struct ClosedReceipt {
  uint32_t document = 0;  // fiscal document number
  uint32_t sign = 0;      // fiscal sign (0: read it from the storage)
};

// Checks the payments and the rounding, then sends the close. `sent` tells
// whether the close command went out, so that a broken link afterwards can
// be told apart from a refusal.
bool CloseReceipt(TPrinter& printer, const TReceipt_Tag& receipt, ClosedReceipt& closed, bool& sent,
                  TUFRresult& result);

// Reads the document back from the storage and puts its fiscal QR text into
// the host's reply. `operation` is the QR text's operation type (n).
bool ReturnFiscalDocument(TPrinter& printer, ClosedReceipt closed, uint8_t operation,
                          TfpStatus& reply, TUFRresult& result);

}  // namespace tessan
