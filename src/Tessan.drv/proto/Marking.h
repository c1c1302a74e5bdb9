// The online check of a marking code (КМ) by the fiscal storage and the
// marking server, shared by the receipt (before a marked item is
// registered) and by the host's explicit marking check.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

class TPrinter;
class TItem_Tag;
class TUFRresult;

struct MarkingCheckResult {
  // 0 valid, 1 not valid, 2 the check failed, 3 not checked.
  int32_t code = 3;
  std::string message;
};

// Sends the item's marking code for checking. The command's outcome is
// recorded in the printer's own result; a readable report of the answer
// goes to the log at the verbose level.
MarkingCheckResult CheckMarkingOnline(TPrinter& printer, const TItem_Tag& item);

// A fractional quantity of a package (PartsPerPackage) needs FFD 1.2.
bool CheckFractionalQuantity(TPrinter& printer, const TItem_Tag& item, TUFRresult& result);

}  // namespace tessan
