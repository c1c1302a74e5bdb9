// What the commands that put lines on paper share (text, graphics,
// barcodes, feed).
//
// The printer takes such lines into its print buffer: a print that is still
// running (a receipt, the header) does not refuse them, they come out after
// it, and they keep no busy period of their own. That is what lets the
// driver print a block of lines and open a receipt right after it without
// waiting. Only a printer without paper (0x6B) or one waiting for B0 after
// new paper (0x58) refuses them. The knife is another matter: it waits for
// the print to be through (25, and D1 to ask whether it is).
#pragma once

#include <cstdint>

#include "core/model/DeviceErrors.h"
#include "core/model/PrinterState.h"

namespace tessan::emu {

inline uint8_t LineRefusal(const PrinterState& s) {
  const uint8_t refusal = s.PrintRefusal();
  return refusal == errors::kPrinting ? errors::kOk : refusal;
}

// As LineRefusal, for a command about to print its lines: inside an open
// receipt they come after the positions registered before them.
inline uint8_t StartLines(PrinterState& s) {
  const uint8_t refusal = LineRefusal(s);
  if (refusal == errors::kOk) s.PrintPositions();
  return refusal;
}

inline int PaperWidth(const PrinterState& s) {
  return s.mechanism.fonts[0].paperWidthDots;
}

// Left edge of a picture centred on the paper (flush left when wider).
inline int CentredX(const PrinterState& s, int width) {
  return width >= PaperWidth(s) ? 0 : (PaperWidth(s) - width) / 2;
}

}  // namespace tessan::emu
