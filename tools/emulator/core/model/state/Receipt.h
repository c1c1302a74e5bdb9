// The receipt the printer holds open between 8D and its close: its type,
// the positions registered so far with the attributes bound to each, and
// the attributes of the document as a whole. Before the printer asks the
// storage for a fiscal document, the close runs through its jobs in order:
// the checks (CloseRefusal), the payments and the change (Settle) and the
// VAT per rate (VatByTaxByte); the registers, the storage's document, the
// journal and the paper come after (Registers.h, ReceiptClose.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Bytes.h"

namespace tessan::emu {

class SettingsTables;

// Receipt types of 8D and the mode byte's state in mode 8; also the
// operation index of the cash registers.
namespace receiptTypes {
inline constexpr uint8_t kSale = 0;
inline constexpr uint8_t kPurchase = 1;
inline constexpr uint8_t kSaleReturn = 2;
inline constexpr uint8_t kPurchaseReturn = 3;
// 8D with this bit set opens a correction receipt of the same type.
inline constexpr uint8_t kCorrectionBit = 0x80;
}  // namespace receiptTypes

// The calculation sign (tag 1054, the operation type of FF46) of a receipt
// type: 1 income, 2 return of income, 3 expense, 4 return of expense.
uint8_t CalculationSign(uint8_t receiptType);

inline constexpr size_t kPaymentTypeCount = 16;
using PaymentSums = std::array<uint64_t, kPaymentTypeCount>;  // kopecks, type index 1..16

// One registered position (FF46) and what FF4D and FF67 bound to it.
struct Position {
  uint8_t operation = 1;  // calculation sign
  uint64_t quantity = 0;  // millionths of a unit
  uint64_t price = 0;     // kopecks
  uint64_t sum = 0;       // kopecks
  uint8_t taxByte = 0;
  uint8_t department = 0;
  uint8_t method = 0;  // payment method, tag 1214
  uint8_t kind = 0;    // item kind, tag 1212
  std::string name;    // UTF-8
  Bytes attributes;    // TLV structures of FF4D, in arrival order
  std::vector<uint16_t> attributeTags;
  std::string markingCode;  // FF67, as the printer received it
};

// A VAT rate as the printer applies it to the positions of a tax byte.
struct TaxRate {
  uint16_t hundredths = 0;  // 2200 = 22 %; 0 for 0 % and "without VAT"
  bool taxed = false;       // false: 0 % or without VAT, no tax amount
  int group = -1;           // register group of the rate (0..3), -1 when untaxed
};

// The rate a tax byte of FF46 stands for, by the printer's table 6: bits 0..5
// name rows 1..6; with bit 7 set, bits 0..3 name rows 7..10 and bits 4..5
// the 22 % rates of firmware that knows them. nullopt for a byte that names
// no rate (none, several, or a row the firmware lacks).
std::optional<TaxRate> TaxRateOf(const SettingsTables& tables, uint8_t taxByte);
// The name a receipt prints for the rate of a tax byte: table 6's name of
// its row ("НДС 22%", "БЕЗ НДС"); empty for a byte that names no rate.
std::string TaxRateName(const SettingsTables& tables, uint8_t taxByte);
// VAT contained in a sum at the rate: sum * rate / (100 % + rate), half up.
uint64_t VatOf(uint64_t sum, uint16_t hundredths);

// The payment group of a payment type index (1..16) in the cash registers:
// 0 cash (type 1), 1 electronic (2..13), 2 prepayment (14), 3 credit and
// counter-provision (15, 16).
int PaymentGroup(size_t typeIndex);

// What FF45 closes a receipt with.
struct ReceiptPayment {
  PaymentSums payments{};
  uint8_t rounding = 0;  // kopecks taken off the positions' sum
  uint8_t taxation = 0;  // bit mask of the one taxation system
};

// What the close worked out.
struct ClosedFigures {
  uint64_t positionsTotal = 0;  // sum of the positions
  uint64_t total = 0;           // after rounding: the receipt's total
  uint8_t rounding = 0;
  PaymentSums payments{};                    // as the close gave them
  uint64_t change = 0;                       // given back in cash
  uint8_t taxation = 0;                      // bit mask of the one taxation system
  std::map<uint8_t, uint64_t> vatByTaxByte;  // tax byte -> VAT of its positions
};

struct Receipt {
  uint8_t type = receiptTypes::kSale;
  bool correction = false;
  std::vector<Position> positions;  // the attributes of the whole document are the storage's
  // Positions already on the receipt's paper. A position is printed once
  // what follows it shows that its attributes (its unit) are all there.
  size_t printedPositions = 0;

  uint8_t Sign() const { return CalculationSign(type); }
  uint64_t PositionsTotal() const;

  // The checks of a close: 0, or the device error the printer refuses it
  // with (no positions, a taxation system the registration lacks, rounding
  // too large, non-cash payments above the total, payments short of it).
  uint8_t CloseRefusal(const ReceiptPayment& payment, uint8_t registeredTaxation) const;
  // The payments and the change of a close that passed its checks: the
  // total after rounding, and the payments above it given back in cash.
  ClosedFigures Settle(const ReceiptPayment& payment) const;
  // The VAT of each tax byte's positions: sum x rate / (100 % + rate) over
  // their sum, half up; 0 for untaxed rates. The rounding does not change it.
  std::map<uint8_t, uint64_t> VatByTaxByte(const SettingsTables& tables) const;
  // The register group of each tax byte's rate (-1: untaxed or unknown).
  std::map<uint8_t, int> VatGroups(const SettingsTables& tables) const;
};

// The value of the first TLV with the tag in a run of TLV structures.
std::optional<Bytes> FindTlv(const Bytes& tlvs, uint16_t tag);
// Splits a run of TLV structures into (tag, whole structure); nullopt when
// they do not parse (a length past the end, a lone byte).
std::optional<std::vector<std::pair<uint16_t, Bytes>>> SplitTlvs(const Bytes& tlvs);

}  // namespace tessan::emu
