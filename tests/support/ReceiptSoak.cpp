/*
 * Sends generated receipts through a host call and then judges them against the virtual printer's
 * journal. RunReceiptSoak plans each receipt from a seeded generator, so one seed gives the same
 * receipts. It sends each receipt until the call returns 0 or the repeats run out, and records
 * whether it ended done. CheckJournal then groups the journal's receipts by the id at the head of
 * their first position's name and compares each plan against them. This fills the figures that
 * ExpectEveryReceiptOnce checks and SoakLine prints.
 */
#include "support/ReceiptSoak.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>

#include "base/Text.h"
#include "support/Journal.h"

namespace tessan::test {
namespace {

// Only this many problem texts are kept; the counts in SoakFigures still count every case.
constexpr size_t kProblemsKept = 10;

struct Planned {
  std::string id;
  std::string xml;
  int64_t total = 0;  // kopecks
  bool done = false;
};

// Kopecks as roubles with two decimals: 12345 becomes "123.45".
std::string Money(int64_t kopecks) {
  return Format("%lld.%02lld", static_cast<long long>(kopecks / 100),
                static_cast<long long>(kopecks % 100));
}

// A receipt of 1..maxItems items: whole and fractional quantities, some
// with a discount that needs the split, paid in cash with change, by card,
// or both.
Planned Plan(std::mt19937_64& rng, const std::string& id, int maxItems) {
  static const int64_t kQuantities[] = {1000, 2000, 3000, 500, 1500, 250, 1000, 1000};
  static const char* const kNames[] = {"Суп", "Котлета", "Морс", "Хлеб", "Салат", "Чай"};
  Planned p;
  p.id = id;
  const int items = 1 + static_cast<int>(rng() % static_cast<uint64_t>(maxItems));
  std::string xml;
  for (int i = 0; i < items; ++i) {
    const int64_t quantity = kQuantities[rng() % std::size(kQuantities)];
    const int64_t price = 100 + static_cast<int64_t>(rng() % 30000);
    // Quantities are in thousandths, so value is price times quantity rounded to whole kopecks:
    // price 12345 at quantity 1500 gives (18517500 + 500) / 1000 = 18518.
    const int64_t value = (price * quantity + 500) / 1000;
    int64_t discount = 0;
    // A value above 20 keeps value / 10 at least 2, so the modulus is never zero. The discount is
    // negative, between 1 and a tenth of the value.
    if (rng() % 5 == 0 && value > 20) discount = -(1 + static_cast<int64_t>(rng() % (value / 10)));
    // Only the first item's name starts with the id and a space, which is what CheckJournal reads
    // back from position 0.
    const std::string name =
        (i == 0 ? id + " " : std::string()) + kNames[rng() % std::size(kNames)];
    xml += Format(R"(<Item Name="%s" Quantity="%lld" PricePerOne="%lld" Value="%lld" )"
                  R"(Department="%d">)",
                  name.c_str(), static_cast<long long>(quantity), static_cast<long long>(price),
                  static_cast<long long>(value), 1 + static_cast<int>(rng() % 3));
    if (discount != 0) {
      xml += Format(R"(<Discounts><Discount Name="Скидка" Value="%lld"/></Discounts>)",
                    static_cast<long long>(discount));
    }
    xml += R"(<Taxes><Tax TaxRateIndex="1"/></Taxes></Item>)";
    p.total += value + discount;
  }
  std::string payments;
  switch (rng() % 3) {
    case 0: {  // cash, rounded up to a hundred roubles: change
      // The next whole hundred roubles above the total: 12345 kopecks is paid with 20000, and an
      // exact 10000 with 20000, so there is always change.
      const int64_t cash = (p.total / 10000 + 1) * 10000;
      payments = Format(R"(<Payment Name="Наличные" TypeIndex="1" Value="%lld"/>)",
                        static_cast<long long>(cash));
      break;
    }
    case 1:
      payments = Format(R"(<Payment Name="Карта" TypeIndex="2" Value="%lld"/>)",
                        static_cast<long long>(p.total));
      break;
    default: {
      // Card takes the lower half and cash the rest, so 12345 splits into 6172 and 6173, and an
      // odd total loses nothing.
      const int64_t card = p.total / 2;
      payments = Format(R"(<Payment Name="Карта" TypeIndex="2" Value="%lld"/>)"
                        R"(<Payment Name="Наличные" TypeIndex="1" Value="%lld"/>)",
                        static_cast<long long>(card), static_cast<long long>(p.total - card));
      break;
    }
  }
  p.xml = R"(<FiscalDocument DocType="Receipt"><Header><Operator Name="Кассир"/></Header>)"
          R"(<Receipt TaxType="0"><Items>)" +
          xml + "</Items><Payments>" + payments + "</Payments></Receipt></FiscalDocument>";
  return p;
}

void Problem(SoakFigures& f, const std::string& text) {
  if (f.problems.size() < kProblemsKept) f.problems.push_back(text);
}

int64_t Counter(const ControlChannel& control, const char* name) {
  const auto counters = ParseCounters(control("counters"));
  auto it = counters.find(name);
  return it == counters.end() ? 0 : it->second;
}

// Each planned receipt against the journal, found by the receipt named in
// its first position: counts duplicates, losses and strays into f.
void CheckJournal(const ControlChannel& control, const std::string& prefix,
                  const std::vector<Planned>& planned, SoakFigures& f) {
  std::map<std::string, std::vector<JournalDocument>> byId;
  for (JournalDocument& doc : ParseJournal(control("journal"))) {
    if (doc.kind != "receipt") continue;
    const std::string name = doc.PositionName(0);
    // Only receipts whose first position's name starts with this soak's prefix are judged; the id
    // is the name up to its first space.
    if (name.rfind(prefix, 0) != 0) continue;
    byId[name.substr(0, name.find(' '))].push_back(std::move(doc));
  }
  for (const Planned& p : planned) {
    auto it = byId.find(p.id);
    const size_t found = it == byId.end() ? 0 : it->second.size();
    if (found > 1) {
      ++f.duplicates;
      Problem(f, p.id + " is in the journal " + std::to_string(found) + " times");
    }
    if (p.done && found == 0) {
      ++f.losses;
      Problem(f, p.id + " was reported done but is not in the journal");
    } else if (p.done && it->second.front().Field("total") != Money(p.total)) {
      ++f.losses;
      Problem(f, p.id + " has the total " + it->second.front().Field("total") + ", not " +
                     Money(p.total));
    }
    if (!p.done && found > 0) {
      ++f.strays;
      Problem(f, p.id + " was reported failed but is in the journal");
    }
  }
}

}  // namespace

SoakFigures RunReceiptSoak(const ControlChannel& control, const SoakOptions& options,
                           const SendDocument& send) {
  SoakFigures f;
  std::mt19937_64 rng(options.seed);
  const int64_t faultsBefore = Counter(control, "faults-fired");
  const int64_t commandsBefore = Counter(control, "commands-executed");
  const auto start = std::chrono::steady_clock::now();
  std::vector<Planned> planned;
  for (int n = 0; n < options.receipts; ++n) {
    Planned p = Plan(rng, Format("%s%05d", options.prefix.c_str(), n), options.maxItems);
    // With the default repeats of 2, a receipt is sent at most three times, and only the sends
    // after the first count as repeats.
    for (int attempt = 0; attempt <= options.repeats && !p.done; ++attempt) {
      if (attempt > 0) ++f.repeats;
      p.done = send(p.xml) == 0;
    }
    (p.done ? f.done : f.failed) += 1;
    planned.push_back(std::move(p));
  }
  // The seconds cover the sending only, not the journal check below.
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.receipts = options.receipts;
  f.faultsFired = Counter(control, "faults-fired") - faultsBefore;
  f.commands = Counter(control, "commands-executed") - commandsBefore;

  CheckJournal(control, options.prefix, planned, f);
  return f;
}

void ExpectEveryReceiptOnce(const SoakFigures& f, int receipts) {
  std::string problems;
  for (const std::string& p : f.problems)
    problems += p + "\n";
  EXPECT_EQ(f.duplicates, 0) << problems;
  EXPECT_EQ(f.losses, 0) << problems;
  EXPECT_EQ(f.strays, 0) << problems;
  EXPECT_EQ(f.done + f.failed, receipts);
}

std::string SoakLine(const SoakFigures& f) {
  return Format(
      "receipts %d done %d failed %d repeats %d duplicates %d losses %d strays %d faults %lld "
      "commands %lld seconds %.1f",
      f.receipts, f.done, f.failed, f.repeats, f.duplicates, f.losses, f.strays,
      static_cast<long long>(f.faultsFired), static_cast<long long>(f.commands), f.seconds);
}

}  // namespace tessan::test
