/*
 * Splits an item into price lines. Every step goes through Checked, which raises a TRefusal
 * carrying the item's sum and quantity on overflow, on division by zero, or on INT64_MIN divided
 * by -1.
 */
#include "fpCommon/fiscal/ItemSplit.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/result/ResultCodes.h"

namespace tessan {
namespace {

// Every step of the split is checked: an amount that leaves 64 bits must be
// refused, never wrap into a plausible price.
class Checked {
 public:
  Checked(int64_t sum, int64_t quantity) : sum_(sum), quantity_(quantity) {}

  int64_t Add(int64_t a, int64_t b) const {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) Fail();
    return r;
  }
  int64_t Sub(int64_t a, int64_t b) const {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) Fail();
    return r;
  }
  int64_t Mul(int64_t a, int64_t b) const {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) Fail();
    return r;
  }
  int64_t Div(int64_t a, int64_t b) const {
    if (b == 0 || (a == INT64_MIN && b == -1)) Fail();
    return a / b;
  }
  // 12345 becomes 12000 and 12600 becomes 13000; division truncates toward zero, so -600 becomes
  // 0.
  int64_t NearestKopeck(int64_t x) const { return Mul(Div(Add(x, 500), 1000), 1000); }

 private:
  [[noreturn]] void Fail() const {
    throw TRefusal(kAssertInvalidXMLParams,
                   Format("Item sum %lld at quantity %lld is out of range",
                          static_cast<long long>(sum_), static_cast<long long>(quantity_)));
  }

  int64_t sum_;
  int64_t quantity_;
};

}  // namespace

int64_t NearestKopeck(int64_t x) {
  // The quantity of 0 appears only in a failure message.
  return Checked(x, 0).NearestKopeck(x);
}

TItemSplit SplitItem(int64_t sum, int64_t quantity) {
  const Checked c(sum, quantity);
  const int64_t s = c.NearestKopeck(sum);
  const int64_t q = quantity == 0 ? 1000 : quantity;
  // (2s + q) div 2q is s/q rounded half up. For s=1000000 and q=300, that is 2000300/600 = 3333.
  if (q <= 1000) return {q, c.Div(c.Add(c.Mul(2, s), q), c.Mul(2, q)), 0, 0};

  const int64_t p = s / q;
  const int64_t p1 = c.Add(p, 1);
  // r thousandths go at p1 and k at p.
  int64_t r = c.Sub(s, c.NearestKopeck(c.Mul(p, q)));
  int64_t k = c.Sub(q, r);
  // If the remainder at p exceeds the whole quantity, the split is worked out from p1 instead.
  if (r > q) {
    k = c.Sub(s, c.NearestKopeck(c.Mul(p1, q)));
    r = c.Sub(q, k);
  }
  // The larger quantity is always returned first.
  if (k > r) return {k, p, r, p1};
  return {r, p1, k, p};
}

}  // namespace tessan
