// The items of a receipt: what each item's attributes mean for the printer
// (quantity, price, sum, item kind, payment method, tax), the checks before
// a receipt is opened, and the registration of an item as one or two
// positions with its marking code and fiscal attributes.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

class TPrinter;
class TBlockPrinter;
class TItem_Tag;
class T_DiscBase_Tag;
class TUFRresult;

// The item kind's printed name (tag 1212 texts), or "Признак предмета
// расчёта: <n>" for a kind without one.
std::string PrintedItemKindName(int64_t kind);

// The item kind the printer is given: ItemKind, else by ForAdvance; below
// FFD 1.2 the kinds it does not know are mapped down (and the change logged).
int64_t ItemKindOf(TPrinter& printer, const TItem_Tag& item);

// The checks every item passes before the receipt is opened.
bool CheckItem(TPrinter& printer, const TItem_Tag& item, TUFRresult& result);
// Whether any item's tax is a 20 % rate (indices 1 and 5).
bool HasTwentyPercentRate(const TItem_Tag& item);

// Registers the item of the given kind (ItemKindOf) with operation type 1
// (income) or 2 (return of income): one position, or two when no
// whole-kopeck price reaches its sum. The sums of the positions registered
// are added to `registered`.
bool RegisterItem(TPrinter& printer, const TItem_Tag& item, int64_t kind, uint8_t operation,
                  int64_t& registered, TUFRresult& result);

// A line of the line length: the discount's name on the left, its value on
// the right, with the discount's own blocks before and after.
bool PrintDiscountLine(TPrinter& printer, TBlockPrinter& blocks, const T_DiscBase_Tag& discount,
                       TUFRresult& result);

}  // namespace tessan
