// The documents the fiscal storage has not yet handed to the fiscal data
// operator (OFD). The driver refuses receipts, or warns, when the oldest of
// them is too old, so the control channel can add documents, age them and
// even spoil the date the storage reports for the oldest one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/DateTime.h"

namespace tessan::emu {

struct UnsentDocument {
  uint32_t number = 0;  // fiscal document number
  TDateTime time = 0;   // printer time it was made
};

struct OfdQueue {
  std::deque<UnsentDocument> unsent;  // oldest first
  // The storage reports an impossible date for the oldest document.
  bool badDate = false;

  void Add(uint32_t number, TDateTime time) { unsent.push_back({number, time}); }
  // Makes every unsent document this many seconds older.
  void Age(int64_t seconds) {
    for (UnsentDocument& d : unsent)
      d.time -= static_cast<double>(seconds) / 86400.0;
  }
  // The operator received the oldest `count` documents; returns how many left the queue.
  size_t Send(size_t count) {
    size_t sent = 0;
    for (; sent < count && !unsent.empty(); ++sent)
      unsent.pop_front();
    return sent;
  }
};

}  // namespace tessan::emu
