// Splitting of an item whose sum no whole-kopeck price reaches for its
// quantity: the printer computes each line's sum from price and quantity,
// so the item is printed as two lines, part of the quantity at a price p and
// the rest at p + 1 kopeck, whose sums add up to the item's sum.
#pragma once

#include <cstdint>

namespace tessan {

struct TItemSplit {
  int64_t quantity1;  // thousandths of a unit
  int64_t price1;     // kopecks per unit
  int64_t quantity2;  // 0 (with price2 0) for a single line
  int64_t price2;
};

// ((x + 500) div 1000) × 1000, div truncating. Values that leave 64 bits on
// the way (here and in SplitItem) raise a TRefusal with code 303.
int64_t NearestKopeck(int64_t x);

// sum: kopecks × 1000 (the scale of price × quantity); quantity: thousandths
// of a unit, 0 counting as one unit. One unit or less gives one line at the
// sum divided by the quantity, rounded half up; more gives the larger part
// first.
TItemSplit SplitItem(int64_t sum, int64_t quantity);

}  // namespace tessan
