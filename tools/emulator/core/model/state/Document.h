// The printer's own document counters: the through number that every
// printed document takes, and how many operations the open receipt holds.
// Whether a document is open is the mode byte (mode 8) of PrinterState.
#pragma once

#include <cstdint>

namespace tessan::emu {

struct Document {
  uint16_t number = 42;     // through number of the current or last document
  uint16_t operations = 0;  // operations registered in the open receipt
};

}  // namespace tessan::emu
