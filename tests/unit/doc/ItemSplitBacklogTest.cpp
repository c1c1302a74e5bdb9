// The item split and the age texts of the OFD backlog.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "fpCommon/fiscal/ItemSplit.h"
#include "fpCommon/fiscal/OfdBacklog.h"
#include "fpCommon/i18n/MessageCatalogue.h"
#include "fpCommon/result/ResultCodes.h"

namespace tessan {
namespace {

TEST(ItemSplit, Vectors) {
  struct Case {
    int64_t sum;
    int64_t quantity;
    TItemSplit expected;
  };
  const Case cases[] = {
      {100000, 3000, {2000, 33, 1000, 34}},  // 66 + 34 kopecks
      {99000, 3000, {3000, 33, 0, 34}},      // a second line of nothing
      {100000, 1000, {1000, 100, 0, 0}},
      {100000, 500, {500, 200, 0, 0}},
      {100000, 0, {1000, 100, 0, 0}},              // no quantity counts as one unit
      {10000000, 3000, {2000, 3333, 1000, 3334}},  // 66.66 + 33.34
      {5000000, 500, {500, 10000, 0, 0}},          // 0.500 at 10.00
      {100499, 3000, {2000, 33, 1000, 34}},        // sums are rounded to a kopeck first
      {200000, 3000, {2000, 67, 1000, 66}},        // the larger part goes first
      {150000, 2000, {2000, 75, 0, 76}},
  };
  for (const auto& c : cases) {
    const TItemSplit got = SplitItem(c.sum, c.quantity);
    EXPECT_EQ(got.quantity1, c.expected.quantity1) << c.sum << " / " << c.quantity;
    EXPECT_EQ(got.price1, c.expected.price1) << c.sum << " / " << c.quantity;
    EXPECT_EQ(got.quantity2, c.expected.quantity2) << c.sum << " / " << c.quantity;
    EXPECT_EQ(got.price2, c.expected.price2) << c.sum << " / " << c.quantity;
    if (c.quantity > 1000) {
      // The two lines always add up to the item's sum in kopecks.
      const int64_t lines =
          (got.quantity1 * got.price1 + 500) / 1000 + (got.quantity2 * got.price2 + 500) / 1000;
      EXPECT_EQ(lines * 1000, NearestKopeck(c.sum)) << c.sum << " / " << c.quantity;
    }
  }
  EXPECT_EQ(NearestKopeck(1499), 1000);
  EXPECT_EQ(NearestKopeck(1500), 2000);
}

// Amounts near the ends of 64 bits are refused as the host's error; no step
// wraps into a plausible price.
TEST(ItemSplit, AmountsBeyondRangeAreRefused) {
  constexpr int64_t kMax = INT64_MAX;
  constexpr int64_t kMin = INT64_MIN;
  struct Case {
    int64_t sum;
    int64_t quantity;
  };
  const Case cases[] = {
      {kMax, 3000},                 // rounding to a kopeck
      {kMax - 1000, 1000},          // twice the sum
      {kMin + 1000, -1},            // twice the sum, below
      {9223372036854775307, 1818},  // the upper price times the quantity
      {kMin + 1000, kMin},          // a quantity that has no double
  };
  for (const Case& c : cases) {
    try {
      SplitItem(c.sum, c.quantity);
      ADD_FAILURE() << c.sum << " / " << c.quantity << " was split";
    } catch (const TRefusal& e) {
      EXPECT_EQ(e.Code(), kAssertInvalidXMLParams);
      EXPECT_EQ(std::string(e.what()), "Item sum " + std::to_string(c.sum) + " at quantity " +
                                           std::to_string(c.quantity) + " is out of range");
    }
  }
  // The largest sums that fit still split.
  const TItemSplit big = SplitItem(9000000000000000000, 3000);
  EXPECT_EQ(big.quantity1 * big.price1 + big.quantity2 * big.price2, 9000000000000000000);
}

TEST(OfdBacklog, AgeTexts) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00:00"},
      {59, "00:00:59"},
      {3661, "01:01:01"},
      {86399, "23:59:59"},
      {86400, "1 сут. 00:00:00"},
      {90061, "1 сут. 01:01:01"},
      {1234567, "14 сут. 06:56:07"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatBacklogAge(c.seconds), c.text) << c.seconds;
}

TEST(OfdBacklog, MessagesWithAndWithoutCatalogue) {
  EXPECT_EQ(BacklogCaption(), "Состояние связи с ОФД");
  EXPECT_EQ(BacklogWarning(3, 90061),
            "Есть чеки не отправленные в ОФД  (3 чек за 1 сут. 01:01:01)");
  EXPECT_EQ(BacklogError(12, 59), "Слишком долго не отправлены чеки в ОФД (12 чек за 00:00:59)");
  // An empty catalogue passes the source texts unchanged.
  TDict dict;
  EXPECT_EQ(BacklogError(1, 3661, &dict),
            "Слишком долго не отправлены чеки в ОФД (1 чек за 01:01:01)");
  EXPECT_EQ(BacklogCaption(&dict), "Состояние связи с ОФД");
}

}  // namespace
}  // namespace tessan
