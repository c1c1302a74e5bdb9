// The older correction receipt: FF35 opens the storage's correction
// document, FF0C gives its texts, and FF4A carries all of its figures at
// once and closes it. It has no positions: the figures are the document.
// Its close runs through the same jobs as a receipt's: the checks
// (CorrectionRefusal), the payments and the VAT (SettleCorrection); the
// registers, the storage's document, the journal and the paper come after
// (Registers.h, CorrectionClose.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "core/model/state/Receipt.h"

namespace tessan::emu {

class SettingsTables;

// The twelve sums of FF4A, in its order.
namespace correctionSums {
inline constexpr size_t kTotal = 0;       // 1020
inline constexpr size_t kCash = 1;        // 1031
inline constexpr size_t kElectronic = 2;  // 1081
inline constexpr size_t kPrepaid = 3;     // 1215
inline constexpr size_t kCredit = 4;      // 1216
inline constexpr size_t kCounter = 5;     // 1217
// Then the VAT sums: 20 % (1102), 10 % (1103), 0 % (1104), without VAT
// (1105), 20/120 (1106), 10/110 (1107).
inline constexpr size_t kFirstVat = 6;
inline constexpr size_t kCount = 12;
}  // namespace correctionSums

struct CorrectionFigures {
  uint8_t type = 0;  // tag 1173: 0 on the owner's own account, 1 by order
  uint8_t sign = 0;  // calculation sign, tag 1054, 1..4
  std::array<uint64_t, correctionSums::kCount> sums{};
  uint8_t taxation = 0;  // tag 1055, the one taxation system as a bit

  uint64_t Total() const { return sums[correctionSums::kTotal]; }
  // Cash, electronic, prepayment, credit and counter-provision together.
  uint64_t Paid() const;
};

// The tax byte of each VAT sum of FF4A, in its order: 20 %, 10 %, 0 %,
// without VAT, 20/120, 10/110.
inline constexpr std::array<uint8_t, 6> kCorrectionVatBytes{0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

// The receipt type (the registers' operation) of a calculation sign.
uint8_t ReceiptTypeOfSign(uint8_t sign);

// The checks of the figures: 0, or the device error the printer refuses
// them with (type or sign out of range, a taxation system the registration
// lacks, a zero total, payments short of it or above it).
uint8_t CorrectionRefusal(const CorrectionFigures& figures, uint8_t registeredTaxation);
// The payments by type index and the VAT by tax byte (0 for an untaxed
// rate) of figures that passed the checks; no change.
ClosedFigures SettleCorrection(const CorrectionFigures& figures, const SettingsTables& tables);
// The register group of each tax byte that has a VAT sum (-1: untaxed).
std::map<uint8_t, int> CorrectionVatGroups(const CorrectionFigures& figures,
                                           const SettingsTables& tables);

}  // namespace tessan::emu
