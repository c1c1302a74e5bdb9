// The shift and the printer's registers. The money registers (1A) and the
// operation registers (1B) are where a fiscal printer accumulates the
// shift's takings; the driver reads them for the Z report figures and the
// cash in the drawer. Nothing adds to them yet: they hold what tests set.
#pragma once

#include <array>
#include <cstdint>

#include "fpCommon/base/DateTime.h"

namespace tessan::emu {

inline constexpr int kCashRegisterCount = 253;                   // 0..252
inline constexpr int kOperationRegisterCount = 187;              // 0..186
inline constexpr uint64_t kCashRegisterMax = 0xFFFFFFFFFFFFull;  // six bytes

struct Shift {
  bool open = false;
  uint16_t number = 5;         // the open shift, or the last closed one
  uint16_t receiptNumber = 0;  // receipts in the open shift
  TDateTime openedAt = 0.0;    // printer time; after 24 hours mode 2 becomes 3

  std::array<uint64_t, kCashRegisterCount> cashRegisters{};
  std::array<uint16_t, kOperationRegisterCount> operationRegisters{};
};

}  // namespace tessan::emu
