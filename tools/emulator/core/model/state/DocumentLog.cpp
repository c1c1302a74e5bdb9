/*
 * Keeps a bounded log of printed documents and formats its lines. Add drops the oldest entries
 * once more than kDocumentLogSize are held.
 */
#include "core/model/state/DocumentLog.h"

#include "base/Text.h"
#include "core/model/state/Journal.h"

namespace tessan::emu {

void DocumentLog::Add(LoggedDocument document) {
  documents_.push_back(std::move(document));
  while (documents_.size() > kDocumentLogSize)
    documents_.pop_front();
}

std::string DocumentLine(const LoggedDocument& d) {
  std::string line =
      Format("%u ", d.number) + d.kind + " " + FormatDateTime("yyyy-mm-ddThh:nn", d.time);
  // fd and fp appear only when a fiscal document is linked. sum appears whenever it is set, so a
  // sum of 0 is still printed.
  if (d.fd != 0) line += Format(" fd=%u fp=%u", d.fd, d.sign);
  if (d.sum) line += " sum=" + MoneyText(*d.sum);
  return line;
}

std::string ReceiptKind(uint8_t receiptType, bool correction) {
  const char* const kinds[] = {"sale", "purchase", "sale-return", "purchase-return"};
  // Types 4 and above become "receipt"; correction adds a prefix, so type 2 gives
  // "correction-sale-return".
  const std::string kind = receiptType < 4 ? kinds[receiptType] : "receipt";
  return correction ? "correction-" + kind : kind;
}

}  // namespace tessan::emu
