// Which register holds what, and how receipts, cash operations and the Z
// report change them. Operation index o: 0 sale, 1 purchase, 2 sale return,
// 3 purchase return (the receipt type); payment group g: see PaymentGroup.
//
// Money registers (1A), kopecks:
//   193 + o + 4g   takings of the shift by operation and payment group
//                  (cash net of the change given)
//   225 + o + 4r   VAT of the shift by operation and rate group r: 0 the
//                  basic rate (20 % or 22 %, with its calculated form),
//                  1 10 %, 2 5 %, 3 7 %
//   241            cash in the drawer (zeroed by the Z report when table 1,
//                  field 2 asks for it, as it does from the factory)
//   242, 243       cash deposited and withdrawn in the shift (50, 51)
//   244            the non-resettable total: sales less purchases less sale
//                  returns plus purchase returns, since fiscalisation (never
//                  below 0)
// Operation registers (1B), counts:
//   144 + o        receipts closed in the shift
//   179 + o        receipts voided in the shift (88)
//   183 + o        correction receipts closed in the shift
// The Z report sets these shift registers (all but 241 and 244) back to 0.
#pragma once

#include <cstdint>

#include "core/model/state/Receipt.h"
#include "core/model/state/Shift.h"

namespace tessan::emu {

namespace registers {
inline constexpr int kTakings = 193;
inline constexpr int kVat = 225;
inline constexpr int kCashInDrawer = 241;
inline constexpr int kCashIn = 242;
inline constexpr int kCashOut = 243;
inline constexpr int kGrandTotal = 244;
inline constexpr int kReceiptsClosed = 144;
inline constexpr int kReceiptsVoided = 179;
inline constexpr int kCorrectionsClosed = 183;
}  // namespace registers

// The cash a receipt puts into the drawer (positive) or takes out of it.
int64_t CashMovement(uint8_t receiptType, const ClosedFigures& figures);
// Whether the drawer holds enough for that.
bool DrawerCovers(const Shift& shift, int64_t movement);

// A closed receipt: takings, VAT by the rates of its tax bytes, the drawer,
// the grand total and the count. The rate groups come from `vatGroups`
// (tax byte -> rate group, -1 for untaxed).
void RecordReceipt(Shift& shift, uint8_t receiptType, bool correction, const ClosedFigures& figures,
                   const std::map<uint8_t, int>& vatGroups);
// What a closed sale or sale return adds to or takes from the goods report's
// lines (46); other receipts leave them.
void RecordGoods(Shift& shift, const Receipt& receipt);
void RecordVoid(Shift& shift, uint8_t receiptType);
void RecordCash(Shift& shift, bool deposit, uint64_t amount);
// The Z report: the shift's registers back to 0; the drawer too when asked.
void ResetShiftRegisters(Shift& shift, bool zeroDrawer);

}  // namespace tessan::emu
