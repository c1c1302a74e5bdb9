/*
 * Checks and settles the figures of the older correction receipt. CorrectionRefusal validates
 * them. SettleCorrection maps the paying sums to payment type indexes through kPaymentOfSum and
 * the VAT sums to tax bytes. CorrectionVatGroups gives the register group of each tax byte that
 * carries a VAT sum.
 */
#include "core/model/state/Correction.h"

#include <bit>

#include "core/model/DeviceErrors.h"
#include "core/model/SettingsTables.h"

namespace tessan::emu {
namespace {

constexpr uint8_t kMaxCorrectionType = 1;  // 0 on the owner's own account, 1 by order

// Payment type indexes (0 cash) of the paying sums of FF4A.
constexpr std::array<std::pair<size_t, size_t>, 5> kPaymentOfSum{{
    {correctionSums::kCash, 0},
    {correctionSums::kElectronic, 1},
    {correctionSums::kPrepaid, 13},
    {correctionSums::kCredit, 14},
    {correctionSums::kCounter, 15},
}};

}  // namespace

uint64_t CorrectionFigures::Paid() const {
  uint64_t paid = 0;
  // Adds indexes 1..5 only; the total at index 0 and the VAT sums from index 6 are left out.
  for (size_t i = correctionSums::kCash; i <= correctionSums::kCounter; ++i)
    paid += sums[i];
  return paid;
}

// Sign 1, and any value outside 2..4, falls through to a sale.
uint8_t ReceiptTypeOfSign(uint8_t sign) {
  switch (sign) {
    case 2:
      return receiptTypes::kSaleReturn;
    case 3:
      return receiptTypes::kPurchase;
    case 4:
      return receiptTypes::kPurchaseReturn;
    default:
      return receiptTypes::kSale;
  }
}

// The checks run in a fixed order, so the first one that fails decides the error.
uint8_t CorrectionRefusal(const CorrectionFigures& f, uint8_t registeredTaxation) {
  if (f.type > kMaxCorrectionType || f.sign < 1 || f.sign > 4) return errors::kBadParameters;
  // A popcount of 1 demands exactly one system: 0x03 is refused, and so is 0x02 when only 0x01 is
  // registered.
  if (std::popcount(f.taxation) != 1 || (f.taxation & registeredTaxation) == 0) {
    return errors::kWrongForSettings;
  }
  if (f.Total() == 0) return errors::kZeroTotal;
  // Paid must equal the total exactly: with a total of 10000, paying 9000 gives kPaymentsShort and
  // paying 11000 gives kBadParameters.
  if (f.Paid() < f.Total()) return errors::kPaymentsShort;
  if (f.Paid() > f.Total()) return errors::kBadParameters;
  return errors::kOk;
}

ClosedFigures SettleCorrection(const CorrectionFigures& f, const SettingsTables& tables) {
  ClosedFigures out;
  out.positionsTotal = f.Total();
  out.total = f.Total();
  out.taxation = f.taxation;
  for (const auto& [sum, payment] : kPaymentOfSum)
    out.payments[payment] = f.sums[sum];
  for (size_t i = 0; i < kCorrectionVatBytes.size(); ++i) {
    const uint64_t vat = f.sums[correctionSums::kFirstVat + i];
    // A zero VAT sum leaves no entry in vatByTaxByte.
    if (vat == 0) continue;
    const uint8_t taxByte = kCorrectionVatBytes[i];
    const auto rate = TaxRateOf(tables, taxByte);
    // When no rate is found, or the rate is untaxed, 0 is recorded instead of the sum.
    out.vatByTaxByte[taxByte] = rate && rate->taxed ? vat : 0;
  }
  return out;
}

std::map<uint8_t, int> CorrectionVatGroups(const CorrectionFigures& f,
                                           const SettingsTables& tables) {
  std::map<uint8_t, int> groups;
  for (size_t i = 0; i < kCorrectionVatBytes.size(); ++i) {
    if (f.sums[correctionSums::kFirstVat + i] == 0) continue;
    const uint8_t taxByte = kCorrectionVatBytes[i];
    const auto rate = TaxRateOf(tables, taxByte);
    // The group is -1 when TaxRateOf finds no rate for the byte.
    groups[taxByte] = rate ? rate->group : -1;
  }
  return groups;
}

}  // namespace tessan::emu
