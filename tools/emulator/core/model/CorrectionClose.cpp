/*
 * Builds the three products of closing an older correction receipt: the TLV body the storage
 * signs, the journal entry, and the printed receipt. The document and the journal entry both read
 * the shift's receipt number, so the caller increments it before calling them.
 */
#include "core/model/CorrectionClose.h"

#include "core/model/Printout.h"
#include "core/model/ReceiptClose.h"

namespace tessan::emu {
namespace {

// The tags of FF4A's sums, in its order.
constexpr uint16_t kSumTags[correctionSums::kCount] = {1020, 1031, 1081, 1215, 1216, 1217,
                                                       1102, 1103, 1104, 1105, 1106, 1107};

}  // namespace

Bytes CorrectionDocument(const CorrectionFigures& request, const Shift& shift,
                         const Bytes& registration) {
  Bytes body;
  PutTlv(body, 1038, TlvNumber(shift.number, 4));
  PutTlv(body, 1042, TlvNumber(shift.receiptNumber, 4));
  PutTlv(body, 1173, TlvNumber(request.type, 1));
  PutTlv(body, 1054, TlvNumber(request.sign, 1));
  PutTlv(body, 1055, TlvNumber(request.taxation, 1));
  // The registration's tags are copied in as given, between the header tags and the sums.
  body.insert(body.end(), registration.begin(), registration.end());
  // The sums before kFirstVat are always written, even when zero, so a zero total still gives tag
  // 1020. The VAT sums are written only when they are not zero.
  for (size_t i = 0; i < correctionSums::kCount; ++i) {
    if (i >= correctionSums::kFirstVat && request.sums[i] == 0) continue;
    PutTlv(body, kSumTags[i], TlvVln(request.sums[i]));
  }
  return body;
}

JournalEntry CorrectionJournalEntry(const CorrectionFigures& request, const ClosedFigures& figures,
                                    const Shift& shift) {
  JournalEntry entry;
  entry.shift = shift.number;
  entry.receiptNumber = shift.receiptNumber;
  entry.operation = request.sign;
  entry.correctionType = request.type;
  entry.figures = figures;
  return entry;
}

void PrintCorrection(Printout& out, const CorrectionFigures& request, const JournalEntry& made) {
  // By calculation sign, 1..4.
  const char* const titles[] = {"ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};
  out.Registration();
  out.Centre("КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
  // The title is picked by sign minus one: sign 1 gives the first title.
  out.Centre(titles[request.sign - 1]);
  out.Pair("ИТОГ", "=" + MoneyText(request.Total()));
  const uint64_t cash = request.sums[correctionSums::kCash];
  const uint64_t electronic = request.sums[correctionSums::kElectronic];
  // A payment line appears only for a payment above zero.
  if (cash > 0) out.Pair("НАЛИЧНЫМИ", "=" + MoneyText(cash));
  if (electronic > 0) out.Pair("БЕЗНАЛИЧНЫМИ", "=" + MoneyText(electronic));
  out.Pair("СНО:", TaxationName(request.taxation));
  // The footer takes the storage's document number and sign from the issued entry.
  PrintReceiptFooter(out, made);
}

}  // namespace tessan::emu
