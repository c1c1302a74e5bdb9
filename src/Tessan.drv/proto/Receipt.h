// Fiscal receipts: sale, return and correction receipts (FFD 1.1 and
// later) and the older correction receipt. A receipt either ends in the
// fiscal storage and its fiscal data go back to the host, or it is voided
// and the host learns why.
#pragma once

#include <cstdint>

namespace tessan {

class TPrinter;
class TBlockPrinter;
class TFiscalDocument_Tag;
class TfpStatus;
class TUFRresult;

bool PrintReceipt(TPrinter& printer, TBlockPrinter& blocks, const TFiscalDocument_Tag& doc,
                  TfpStatus& reply, TUFRresult& result);

// A fiscal data tag a correction receipt cannot go without is missing from
// the host's document: code 200 naming it. Returns false.
bool MissingTag(uint16_t tag, TUFRresult& result);

bool PrintCorrectionReceipt(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                            TUFRresult& result);

}  // namespace tessan
