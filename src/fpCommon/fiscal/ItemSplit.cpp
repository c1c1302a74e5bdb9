#include "fpCommon/fiscal/ItemSplit.h"

namespace tessan {

int64_t NearestKopeck(int64_t x) {
  return (x + 500) / 1000 * 1000;
}

TItemSplit SplitItem(int64_t sum, int64_t quantity) {
  const int64_t s = NearestKopeck(sum);
  const int64_t q = quantity == 0 ? 1000 : quantity;
  if (q <= 1000) return {q, (2 * s + q) / (2 * q), 0, 0};

  const int64_t p = s / q;
  const int64_t p1 = p + 1;
  // r thousandths go at p1 and k at p.
  int64_t r = s - NearestKopeck(p * q);
  int64_t k = q - r;
  if (r > q) {
    k = s - NearestKopeck(p1 * q);
    r = q - k;
  }
  if (k > r) return {k, p, r, p1};
  return {r, p1, k, p};
}

}  // namespace tessan
