#include "core/PrinterState.h"

namespace tessan::emu {

PrinterState::PrinterState() {
  // Character widths of fonts 1..9 on 576-dot paper: font 1 gives 48
  // characters per line, the double-width font 2 gives 24.
  const uint8_t widths[9] = {12, 24, 12, 24, 10, 16, 8, 12, 18};
  const uint8_t heights[9] = {24, 48, 48, 24, 20, 32, 16, 30, 36};
  for (size_t i = 0; i < fonts.size(); ++i)
    fonts[i] = FontMetrics{576, widths[i], heights[i]};
}

void PrinterState::SetPaper(bool present) {
  if (present) {
    flags |= flags::kReceiptRoll | flags::kReceiptPaperSensor;
    if (submode == submodes::kPassiveNoPaper) submode = submodes::kIdle;
    if (submode == submodes::kActiveNoPaper) submode = submodes::kAfterActiveNoPaper;
  } else {
    flags &= static_cast<uint16_t>(~(flags::kReceiptRoll | flags::kReceiptPaperSensor));
    if (submode == submodes::kIdle) submode = submodes::kPassiveNoPaper;
  }
}

void PrinterState::SetMode(uint8_t modeByte) {
  mode = modeByte;
  switch (ModeNumber()) {
    case modes::kShiftOpen:
    case modes::kShiftOpen24h:
      shiftOpen = true;
      break;
    case modes::kShiftClosed:
      shiftOpen = false;
      break;
    default:
      break;
  }
}

}  // namespace tessan::emu
