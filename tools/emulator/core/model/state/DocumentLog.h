// Every document the printer put on paper, fiscal or not, in the order it
// made them: the panel's journal names each by its operation (a sale, a
// return, a correction, cash in or out, a report), which the storage's
// journal of fiscal documents alone cannot, as cash operations and reports
// are no fiscal documents. Bounded: the oldest go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "base/DateTime.h"

namespace tessan::emu {

struct LoggedDocument {
  uint16_t number = 0;  // the printer's through number
  // sale, purchase, sale-return, purchase-return (correction-... for
  // correction receipts), void, shift-open, shift-close, x-report, report,
  // cash-in, cash-out.
  std::string kind;
  TDateTime time = 0;
  uint32_t fd = 0;  // the fiscal document, 0 for none
  uint32_t sign = 0;
  std::optional<uint64_t> sum;  // kopecks: a receipt's total, the cash moved
};

inline constexpr size_t kDocumentLogSize = 200;

class DocumentLog {
 public:
  void Add(LoggedDocument document);
  const std::deque<LoggedDocument>& Documents() const { return documents_; }

 private:
  std::deque<LoggedDocument> documents_;
};

// "44 sale 2026-12-05T12:00 fd=102 fp=1268185897 sum=99.55".
std::string DocumentLine(const LoggedDocument& document);

// The log's kind of a receipt of a type (8D: 0..3).
std::string ReceiptKind(uint8_t receiptType, bool correction);

}  // namespace tessan::emu
