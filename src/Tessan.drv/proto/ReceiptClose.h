// The end of a receipt: payments, rounding and taxation system into the
// close command, and the new fiscal document's data for the host (its
// fiscal QR text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessan {

class TPrinter;
class TReceipt_Tag;
class TfpStatus;
class TUFRresult;
struct StoredDocument;

inline constexpr size_t kPaymentTypes = 16;

// What the close sends.
struct ReceiptClosing {
  std::array<int64_t, kPaymentTypes> payments{};  // by payment type index 1..16
  int64_t rounding = 0;                           // kopecks, 0..99
  uint8_t taxation = 0;                           // bit mask
};

struct ClosedReceipt {
  uint32_t document = 0;  // fiscal document number
  uint32_t sign = 0;      // fiscal sign (0: read it from the storage)
};

// Checks the payments and the rounding and chooses the taxation system; a
// document that cannot be closed is refused before the printer is touched.
bool PrepareClose(TPrinter& printer, const TReceipt_Tag& receipt, ReceiptClosing& closing,
                  TUFRresult& result);

// Sends the close and keeps the fiscal document number and sign it answers.
bool SendClose(TPrinter& printer, const ReceiptClosing& closing, ClosedReceipt& closed,
               TUFRresult& result);

// Reads the document back from the storage (unless `known` is what it
// says already) and puts its fiscal QR text into the host's reply.
// `operation` is the QR text's operation type (n).
bool ReturnFiscalDocument(TPrinter& printer, ClosedReceipt closed, uint8_t operation,
                          TfpStatus& reply, TUFRresult& result,
                          const StoredDocument* known = nullptr);

// Finishes a receipt that is in the storage: ReturnFiscalDocument, then the
// printer is let finish printing. Neither changes the outcome, so neither
// fails the call: the receipt is fiscalised, and a failure here must not
// make the host print it again.
bool FinishReceipt(TPrinter& printer, ClosedReceipt closed, uint8_t operation, TfpStatus& reply,
                   TUFRresult& result, const StoredDocument* known = nullptr);

}  // namespace tessan
