// Many receipts through a driver against the virtual printer, with the
// printer's faults switched on, and the printer's journal as the judge:
// every receipt the host was told is done must be in it exactly once with
// its total, every receipt the host was told failed must not be in it. The
// host repeats a failed receipt as a cashier would (the same document),
// which is what lets the driver settle a receipt whose answer it lost.
// Shared by the soak test and the long run of bench/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/Journal.h"

namespace tessan::test {

struct SoakFigures {
  int receipts = 0;    // documents the host sent (repeats not counted)
  int done = 0;        // reported done
  int failed = 0;      // reported failed, after the repeats
  int repeats = 0;     // a failed receipt sent again
  int duplicates = 0;  // in the journal more than once
  int losses = 0;      // done but not in the journal (or with another total)
  int strays = 0;      // reported failed but in the journal
  int64_t faultsFired = 0;
  int64_t commands = 0;  // commands the printer executed
  double seconds = 0;
  std::vector<std::string> problems;  // the first few, for a failure message
};

struct SoakOptions {
  int receipts = 100;
  uint64_t seed = 1;
  std::string prefix = "R";  // receipts are named <prefix><n>: one soak per prefix
  int maxItems = 20;
  int repeats = 2;  // how often the host sends a failed receipt again
};

// The host's call: returns the result code of UFRFiscalDocument.
using SendDocument = std::function<int32_t(const std::string& xml)>;

// Runs the receipts and checks them in the journal of the printer behind
// the control channel. The faults are the caller's: set before, cleared by
// the caller after.
SoakFigures RunReceiptSoak(const ControlChannel& control, const SoakOptions& options,
                           const SendDocument& send);

// The checks every soak makes: no receipt twice, none reported done and
// missing, none reported failed and made, every receipt ended one way.
void ExpectEveryReceiptOnce(const SoakFigures& f, int receipts);

// "receipts 250 done 250 failed 0 repeats 0 duplicates 0 losses 0 strays 0
// faults 123 commands 4567 seconds 12.3"
std::string SoakLine(const SoakFigures& f);

}  // namespace tessan::test
