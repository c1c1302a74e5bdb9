/*
 * Keeps a shift's money and count registers up to date as receipts close or are voided, as cash is
 * deposited or withdrawn, and as the Z report resets them. Every write goes through three helpers,
 * so no register wraps: money additions stop at the six-byte maximum, subtractions stop at zero,
 * and counts stop at 0xFFFF. A register's index is a base, plus an operation slot taken from the
 * receipt type's low two bits, plus four times a payment or rate group. DrawerCovers answers from
 * CashMovement whether a receipt can be paid out, while RecordReceipt only clamps the drawer at
 * zero.
 */
#include "core/model/state/Registers.h"

#include <algorithm>

namespace tessan::emu {
namespace {

// Sales and purchase returns bring money in; the others pay it out.
bool BringsMoneyIn(uint8_t receiptType) {
  return receiptType == receiptTypes::kSale || receiptType == receiptTypes::kPurchaseReturn;
}

void Add(Shift& shift, int reg, uint64_t amount) {
  uint64_t& r = shift.cashRegisters[static_cast<size_t>(reg)];
  // Saturates rather than wraps: with r at the maximum less 10 and an amount of 25, r becomes the
  // maximum.
  r = std::min(kCashRegisterMax, r + amount);
}

void Subtract(Shift& shift, int reg, uint64_t amount) {
  uint64_t& r = shift.cashRegisters[static_cast<size_t>(reg)];
  // Stops at zero: with r 100 and an amount of 150, r becomes 0.
  r = r > amount ? r - amount : 0;
}

void Count(Shift& shift, int reg) {
  uint16_t& r = shift.operationRegisters[static_cast<size_t>(reg)];
  // A count that has reached 65535 stays there instead of going back to 0.
  if (r < 0xFFFF) ++r;
}

}  // namespace

int64_t CashMovement(uint8_t receiptType, const ClosedFigures& figures) {
  // Only the first payment is cash, net of the change: a payment of 10000 with 2500 change gives
  // 7500, which is -7500 for a receipt that pays out.
  const auto cash = static_cast<int64_t>(figures.payments[0] - figures.change);
  return BringsMoneyIn(receiptType) ? cash : -cash;
}

bool DrawerCovers(const Shift& shift, int64_t movement) {
  // A payout is covered only when the drawer holds at least its size: a drawer of 5000 cannot
  // cover -7500.
  return movement >= 0 ||
         shift.cashRegisters[registers::kCashInDrawer] >= static_cast<uint64_t>(-movement);
}

void RecordReceipt(Shift& shift, uint8_t receiptType, bool correction, const ClosedFigures& figures,
                   const std::map<uint8_t, int>& vatGroups) {
  // One of four operation slots, 0 to 3.
  const int o = receiptType & 0x03;
  for (size_t i = 0; i < figures.payments.size(); ++i) {
    // Cash counts net of the change, and the other payments count in full.
    const uint64_t amount = i == 0 ? figures.payments[0] - figures.change : figures.payments[i];
    // For slot 2 and payment group 1, this is register 193 + 2 + 4 = 199.
    Add(shift, registers::kTakings + o + 4 * PaymentGroup(i + 1), amount);
  }
  for (const auto& [taxByte, vat] : figures.vatByTaxByte) {
    auto group = vatGroups.find(taxByte);
    // A tax byte missing from the map, or mapped to -1, adds no VAT.
    if (group != vatGroups.end() && group->second >= 0) {
      Add(shift, registers::kVat + o + 4 * group->second, vat);
    }
  }
  const int64_t movement = CashMovement(receiptType, figures);
  if (movement >= 0) {
    Add(shift, registers::kCashInDrawer, static_cast<uint64_t>(movement));
  } else {
    // The drawer is clamped at 0 rather than refused; DrawerCovers is the check for that.
    Subtract(shift, registers::kCashInDrawer, static_cast<uint64_t>(-movement));
  }
  if (BringsMoneyIn(receiptType)) {
    Add(shift, registers::kGrandTotal, figures.total);
  } else {
    // A total that would go negative stays at 0.
    Subtract(shift, registers::kGrandTotal, figures.total);
  }
  // Correction receipts count in their own block from 183, and the others from 144.
  Count(shift, (correction ? registers::kCorrectionsClosed : registers::kReceiptsClosed) + o);
}

void RecordGoods(Shift& shift, const Receipt& receipt) {
  if (receipt.type != receiptTypes::kSale && receipt.type != receiptTypes::kSaleReturn) return;
  for (const Position& p : receipt.positions) {
    // A name seen for the first time gets a zero line, even on a return.
    GoodsLine& line = shift.goods[p.name];
    if (receipt.type == receiptTypes::kSale) {
      line.quantity += p.quantity;
      line.sum += p.sum;
    } else {
      // A return takes away at most what the line holds: 3000000 returned from 2000000 leaves 0.
      line.quantity -= std::min(line.quantity, p.quantity);
      line.sum -= std::min(line.sum, p.sum);
    }
  }
}

void RecordVoid(Shift& shift, uint8_t receiptType) {
  Count(shift, registers::kReceiptsVoided + (receiptType & 0x03));
}

void RecordCash(Shift& shift, bool deposit, uint64_t amount) {
  if (deposit) {
    Add(shift, registers::kCashInDrawer, amount);
    Add(shift, registers::kCashIn, amount);
  } else {
    Subtract(shift, registers::kCashInDrawer, amount);
    // A withdrawal lowers the drawer, clamped at 0, and adds to the withdrawn total.
    Add(shift, registers::kCashOut, amount);
  }
}

void ResetShiftRegisters(Shift& shift, bool zeroDrawer) {
  // Every register from 193 up to 243 is cleared, so the grand total at 244 is kept, and the
  // drawer is kept unless zeroDrawer is set.
  for (int r = registers::kTakings; r < registers::kGrandTotal; ++r) {
    if (r == registers::kCashInDrawer && !zeroDrawer) continue;
    shift.cashRegisters[static_cast<size_t>(r)] = 0;
  }
  // Clears all four operation slots of each of the three count blocks.
  for (int o = 0; o < 4; ++o) {
    for (int base :
         {registers::kReceiptsClosed, registers::kReceiptsVoided, registers::kCorrectionsClosed}) {
      shift.operationRegisters[static_cast<size_t>(base + o)] = 0;
    }
  }
  shift.goods.clear();
}

}  // namespace tessan::emu
