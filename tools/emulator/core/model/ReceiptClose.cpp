#include "core/model/ReceiptClose.h"

#include "base/Text.h"
#include "core/model/Printout.h"
#include "core/model/SettingsTables.h"

namespace tessan::emu {
namespace {

// Fiscal data tags of the receipt document.
constexpr uint16_t kTagShift = 1038;
constexpr uint16_t kTagReceiptNumber = 1042;
constexpr uint16_t kTagSign = 1054;
constexpr uint16_t kTagTaxation = 1055;
constexpr uint16_t kTagItem = 1059;
constexpr uint16_t kTagTotal = 1020;
constexpr uint16_t kTagCash = 1031;
constexpr uint16_t kTagElectronic = 1081;
constexpr uint16_t kTagPrepaid = 1215;
constexpr uint16_t kTagCredit = 1216;
constexpr uint16_t kTagCounter = 1217;
constexpr uint16_t kTagCorrectionType = 1173;

// Payments that have a tag of their own beside cash and electronic ones:
// prepayment, credit and counter-provision, by their type index.
constexpr std::pair<uint16_t, size_t> kOtherPayments[] = {
    {kTagPrepaid, 13}, {kTagCredit, 14}, {kTagCounter, 15}};

// VAT sums by the tags of the rates that have one.
constexpr std::pair<uint8_t, uint16_t> kVatTags[] = {{0x01, 1102}, {0x02, 1103}, {0x04, 1104},
                                                     {0x08, 1105}, {0x10, 1106}, {0x20, 1107}};

// Payment types 2..13 together.
uint64_t Electronic(const ClosedFigures& figures) {
  uint64_t electronic = 0;
  for (size_t i = 1; i < 13; ++i)
    electronic += figures.payments[i];
  return electronic;
}

Bytes ItemTlv(const Position& p, const SettingsTables& tables) {
  Bytes item;
  PutTlv(item, 1030, TlvText(p.name));
  PutTlv(item, 1079, TlvVln(p.price));
  // Quantity as a number with its decimal places: millionths, or whole
  // thousandths when that is exact.
  Bytes quantity;
  if (p.quantity % 1000 == 0) {
    quantity.push_back(3);
    const Bytes v = TlvVln(p.quantity / 1000);
    quantity.insert(quantity.end(), v.begin(), v.end());
  } else {
    quantity.push_back(6);
    const Bytes v = TlvVln(p.quantity);
    quantity.insert(quantity.end(), v.begin(), v.end());
  }
  PutTlv(item, 1023, quantity);
  if (const auto rate = TaxRateOf(tables, p.taxByte)) {
    // The rate kept as the printer's tax byte; the driver only passes the
    // archive's data on.
    PutTlv(item, 1199, TlvNumber(p.taxByte, 1));
    if (rate->taxed) PutTlv(item, 1200, TlvVln(VatOf(p.sum, rate->hundredths)));
  }
  PutTlv(item, 1212, TlvNumber(p.kind, 1));
  PutTlv(item, 1214, TlvNumber(p.method, 1));
  PutTlv(item, 1043, TlvVln(p.sum));
  if (!p.markingCode.empty()) PutTlv(item, 2000, ToBytes(p.markingCode));
  item.insert(item.end(), p.attributes.begin(), p.attributes.end());
  return item;
}

}  // namespace

Bytes ReceiptDocument(const Receipt& receipt, const ClosedFigures& figures, const Shift& shift,
                      const SettingsTables& tables) {
  Bytes body;
  PutTlv(body, kTagShift, TlvNumber(shift.number, 4));
  PutTlv(body, kTagReceiptNumber, TlvNumber(shift.receiptNumber, 4));
  PutTlv(body, kTagSign, TlvNumber(receipt.Sign(), 1));
  PutTlv(body, kTagTaxation, TlvNumber(figures.taxation, 1));
  for (const Position& p : receipt.positions)
    PutTlv(body, kTagItem, ItemTlv(p, tables));
  PutTlv(body, kTagTotal, TlvVln(figures.total));
  PutTlv(body, kTagCash, TlvVln(figures.payments[0] - figures.change));
  PutTlv(body, kTagElectronic, TlvVln(Electronic(figures)));
  for (const auto& [tag, index] : kOtherPayments) {
    if (figures.payments[index] > 0) PutTlv(body, tag, TlvVln(figures.payments[index]));
  }
  for (const auto& [taxByte, tag] : kVatTags) {
    auto it = figures.vatByTaxByte.find(taxByte);
    if (it == figures.vatByTaxByte.end()) continue;
    // 0 % and "without VAT" carry the sum they apply to instead.
    uint64_t base = 0;
    for (const Position& p : receipt.positions)
      base += p.taxByte == taxByte ? p.sum : 0;
    PutTlv(body, tag, TlvVln(taxByte == 0x04 || taxByte == 0x08 ? base : it->second));
  }
  return body;
}

JournalEntry ReceiptJournalEntry(const Receipt& receipt, const ClosedFigures& figures,
                                 const Shift& shift, const Bytes& documentAttributes) {
  JournalEntry entry;
  entry.shift = shift.number;
  entry.receiptNumber = shift.receiptNumber;
  entry.operation = receipt.Sign();
  if (receipt.correction) {
    if (const auto type = FindTlv(documentAttributes, kTagCorrectionType); type && !type->empty()) {
      entry.correctionType = (*type)[0];
    }
  }
  entry.positions = receipt.positions;
  entry.figures = figures;
  return entry;
}

void PrintReceiptEnd(Printout& out, const ClosedFigures& figures, const JournalEntry& made) {
  const uint64_t electronic = Electronic(figures);
  out.Pair("ИТОГ", "=" + MoneyText(figures.total));
  if (figures.rounding > 0) out.Pair("ОКРУГЛЕНИЕ", "=" + MoneyText(figures.rounding));
  if (figures.payments[0] > 0) out.Pair("НАЛИЧНЫМИ", "=" + MoneyText(figures.payments[0]));
  if (electronic > 0) out.Pair("БЕЗНАЛИЧНЫМИ", "=" + MoneyText(electronic));
  for (const auto& [tag, index] : kOtherPayments) {
    if (figures.payments[index] > 0) {
      out.Pair(Format("ОПЛАТА %u", tag), "=" + MoneyText(figures.payments[index]));
    }
  }
  if (figures.change > 0) out.Pair("СДАЧА", "=" + MoneyText(figures.change));
  for (const auto& [taxByte, vat] : figures.vatByTaxByte) {
    if (vat > 0) out.Pair("НДС " + HexU(taxByte, 2), "=" + MoneyText(vat));
  }
  out.FiscalFooter(made);
  out.Cut();
}

}  // namespace tessan::emu
