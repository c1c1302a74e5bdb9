// The shift and the printer's registers. The money registers (1A) and the
// operation registers (1B) are where the printer accumulates the shift's
// takings; the driver reads them for the Z report figures and the cash in
// the drawer. Receipts, cash operations and the Z report change them
// through Registers.h; tests may also set them directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "base/DateTime.h"

namespace tessan::emu {

inline constexpr int kCashRegisterCount = 253;                   // 0..252
inline constexpr int kOperationRegisterCount = 187;              // 0..186
inline constexpr uint64_t kCashRegisterMax = 0xFFFFFFFFFFFFull;  // six bytes

// What the goods report (46) lists: quantity and sum per item name.
struct GoodsLine {
  uint64_t quantity = 0;  // millionths
  uint64_t sum = 0;       // kopecks, sales less returns
};

struct Shift {
  bool open = false;
  uint16_t number = 5;         // the open shift, or the last closed one
  uint16_t receiptNumber = 0;  // receipts in the open shift
  TDateTime openedAt = 0.0;    // printer time; after 24 hours mode 2 becomes 3

  std::array<uint64_t, kCashRegisterCount> cashRegisters{};
  std::array<uint16_t, kOperationRegisterCount> operationRegisters{};
  std::map<std::string, GoodsLine> goods;  // sold in the shift, by name (UTF-8)
};

}  // namespace tessan::emu
