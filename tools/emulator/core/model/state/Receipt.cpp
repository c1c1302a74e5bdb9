/*
 * Holds the arithmetic of an open receipt. Tax bytes are mapped to rates through the settings
 * table of tax rates, and VAT is derived from a sum. Payment indexes and receipt types are mapped
 * to groups and calculation signs. A close is checked and then settled. CloseRefusal must pass
 * before Settle, whose subtraction relies on the totals it has checked. SplitTlvs and FindTlv read
 * runs of little-endian TLV structures.
 */
#include "core/model/state/Receipt.h"

#include <bit>

#include "core/model/DeviceErrors.h"
#include "core/model/SettingsTables.h"

namespace tessan::emu {
namespace {

// Bit 7 of a tax byte selects the second bank of rates.
constexpr uint8_t kSecondBank = 0x80;
constexpr uint8_t kMaxRounding = 99;
// Rows 11 and 12: the 22 % and 22/122 rates of firmware that has them.
constexpr uint16_t kRate22 = 2200;

// The register group of a rate: the basic rate (20 % or 22 %, with its
// calculated form), 10 %, 5 % and 7 %.
int GroupOf(uint16_t hundredths) {
  // Only these five rates belong to a register group. Any other value, 0 included, gives -1.
  switch (hundredths) {
    case 2000:
    case 2200:
      return 0;
    case 1000:
      return 1;
    case 500:
      return 2;
    case 700:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

uint8_t CalculationSign(uint8_t receiptType) {
  // Only the low two bits count, so the correction bit is ignored: 0x82 gives 2, like a plain sale
  // return.
  switch (receiptType & 0x03) {
    case receiptTypes::kPurchase:
      return 3;
    case receiptTypes::kSaleReturn:
      return 2;
    case receiptTypes::kPurchaseReturn:
      return 4;
    default:
      return 1;
  }
}

std::optional<TaxRate> TaxRateOf(const SettingsTables& tables, uint8_t taxByte) {
  const uint8_t bits = taxByte & static_cast<uint8_t>(~kSecondBank);
  // Exactly one rate bit must be set besides the bank bit. Both 0x00 and 0x03 name no rate.
  if (std::popcount(bits) != 1) return std::nullopt;
  const int bit = std::countr_zero(bits);
  uint16_t row = 0;
  if ((taxByte & kSecondBank) == 0) {
    if (bit > 5) return std::nullopt;
    // In the first bank, bit 0 names row 1 through bit 5 naming row 6; bit 6 is rejected.
    row = static_cast<uint16_t>(bit + 1);
  } else if (bit <= 3) {
    // In the second bank, 0x81 names row 7 and 0x88 names row 10.
    row = static_cast<uint16_t>(bit + 7);
  } else if (bit <= 5) {
    // 22 % and 22/122: only a firmware whose basic rate is 22 % knows them.
    if (tables.Number(tables::kTaxRates, 1, 1) != kRate22) return std::nullopt;
    // Both 22 % forms share the basic group 0, whatever row 1's name says.
    return TaxRate{kRate22, true, 0};
  } else {
    return std::nullopt;
  }
  const TableDef* table = tables.Table(tables::kTaxRates);
  // A row beyond the table's size means this firmware lacks that rate.
  if (table == nullptr || row > table->rows) return std::nullopt;
  const auto hundredths = static_cast<uint16_t>(tables.Number(tables::kTaxRates, row, 1));
  // A 0 % row is known but untaxed, and GroupOf gives it -1.
  return TaxRate{hundredths, hundredths > 0, GroupOf(hundredths)};
}

uint64_t VatOf(uint64_t sum, uint16_t hundredths) {
  if (hundredths == 0) return 0;
  const uint64_t divisor = 10000u + hundredths;
  // Adding the divisor before halving rounds half up. A sum of 100 at 20 % is 16.67, which gives
  // 17.
  return (sum * hundredths * 2 + divisor) / (2 * divisor);
}

int PaymentGroup(size_t typeIndex) {
  // Indexes up to 1 fall in group 0, 2..13 in group 1, 14 in group 2, and every higher index in
  // group 3.
  if (typeIndex <= 1) return 0;
  if (typeIndex <= 13) return 1;
  if (typeIndex == 14) return 2;
  return 3;
}

uint64_t Receipt::PositionsTotal() const {
  uint64_t total = 0;
  for (const Position& p : positions)
    total += p.sum;
  return total;
}

uint8_t Receipt::CloseRefusal(const ReceiptPayment& payment, uint8_t registeredTaxation) const {
  // An empty receipt is refused before any other check.
  if (positions.empty()) return errors::kZeroTotal;
  // Exactly one taxation bit must be set, and the registration must include it; 0x03 is refused.
  if (std::popcount(payment.taxation) != 1 || (payment.taxation & registeredTaxation) == 0) {
    return errors::kWrongForSettings;
  }
  if (payment.rounding > kMaxRounding) return errors::kBadParameters;
  const uint64_t positionsTotal = PositionsTotal();
  // Rounding above the positions' sum is refused, so the subtraction below cannot wrap.
  if (payment.rounding > positionsTotal) return errors::kNegativeTotal;
  const uint64_t total = positionsTotal - payment.rounding;
  uint64_t paid = 0;
  uint64_t nonCash = 0;
  for (size_t i = 0; i < payment.payments.size(); ++i) {
    paid += payment.payments[i];
    // Index 0 is cash; every other index counts as non-cash.
    if (i > 0) nonCash += payment.payments[i];
  }
  // Only cash may exceed the total. A 10000 total with a 12000 card payment is refused, while
  // 12000 in cash gives 2000 change.
  if (nonCash > total) return errors::kNonCashOverTotal;
  if (paid < total) return errors::kPaymentsShort;
  return errors::kOk;
}

ClosedFigures Receipt::Settle(const ReceiptPayment& payment) const {
  ClosedFigures out;
  out.positionsTotal = PositionsTotal();
  out.rounding = payment.rounding;
  out.total = out.positionsTotal - payment.rounding;
  out.payments = payment.payments;
  out.taxation = payment.taxation;
  uint64_t paid = 0;
  for (uint64_t sum : payment.payments)
    paid += sum;
  // CloseRefusal guarantees paid ≥ total. Positions of 10050, rounding of 50 and 20000 paid give a
  // total of 10000 and change of 10000.
  out.change = paid - out.total;
  return out;
}

std::map<uint8_t, uint64_t> Receipt::VatByTaxByte(const SettingsTables& tables) const {
  std::map<uint8_t, uint64_t> sums;
  for (const Position& p : positions)
    sums[p.taxByte] += p.sum;
  std::map<uint8_t, uint64_t> vat;
  for (const auto& [taxByte, sum] : sums) {
    const std::optional<TaxRate> rate = TaxRateOf(tables, taxByte);
    // A byte that names no rate, or an untaxed rate, carries zero VAT.
    vat[taxByte] = rate && rate->taxed ? VatOf(sum, rate->hundredths) : 0;
  }
  return vat;
}

std::map<uint8_t, int> Receipt::VatGroups(const SettingsTables& tables) const {
  std::map<uint8_t, int> groups;
  for (const Position& p : positions) {
    const std::optional<TaxRate> rate = TaxRateOf(tables, p.taxByte);
    groups[p.taxByte] = rate ? rate->group : -1;
  }
  return groups;
}

std::optional<std::vector<std::pair<uint16_t, Bytes>>> SplitTlvs(const Bytes& tlvs) {
  std::vector<std::pair<uint16_t, Bytes>> out;
  size_t at = 0;
  while (at < tlvs.size()) {
    // Fewer than four header bytes left is a malformed run.
    if (tlvs.size() - at < 4) return std::nullopt;
    // Tag and length are each two bytes, low byte first.
    const auto tag = static_cast<uint16_t>(tlvs[at] | (tlvs[at + 1] << 8));
    const size_t length = tlvs[at + 2] | (tlvs[at + 3] << 8);
    if (tlvs.size() - at - 4 < length) return std::nullopt;
    const auto begin = tlvs.begin() + static_cast<std::ptrdiff_t>(at);
    // Each part keeps its 4-byte header along with the value.
    out.emplace_back(tag, Bytes(begin, begin + static_cast<std::ptrdiff_t>(4 + length)));
    at += 4 + length;
  }
  return out;
}

std::optional<Bytes> FindTlv(const Bytes& tlvs, uint16_t tag) {
  const auto parts = SplitTlvs(tlvs);
  if (!parts) return std::nullopt;
  for (const auto& [t, whole] : *parts) {
    // The value starts after the 4-byte header. A malformed run anywhere gives nullopt, even when
    // the tag appears before the bad part.
    if (t == tag) return Bytes(whole.begin() + 4, whole.end());
  }
  return std::nullopt;
}

}  // namespace tessan::emu
