// Fiscal documents as the host writes them, for the tests that drive the
// driver through its exports. Money in kopecks, quantities in thousandths.
#pragma once

#include <cstdint>
#include <string>

#include "support/Journal.h"

namespace tessan::test {

std::string Item(const std::string& name, int64_t quantity, int64_t price, int64_t value,
                 const std::string& attributes = "", const std::string& inner = "");
std::string Discount(int64_t value, const std::string& name = "Скидка");
std::string Payment(int typeIndex, int64_t value, const std::string& name = "Оплата");
std::string Receipt(const std::string& items, const std::string& payments,
                    const std::string& docType = "Receipt", const std::string& extra = "",
                    const std::string& receiptAttributes = R"( TaxType="0")");
std::string Report(const std::string& type);
std::string CashInOut(int64_t value);

// The GlobalId of the fiscal document return: the fiscal QR text.
std::string QrText(const std::string& replyXml);
// The QR text the printer's journal entry of a receipt stands for.
std::string QrOfJournal(const JournalDocument& doc, const std::string& fnNumber, int operation);

}  // namespace tessan::test
