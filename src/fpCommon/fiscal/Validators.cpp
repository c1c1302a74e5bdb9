/*
 * Checks identifiers with pure functions that share no state. IsValidInn splits the number into
 * digits and compares its one or two control digits with weighted sums from ControlDigit.
 * IsValidGtin applies alternating weights of 3 and 1 to all digits but the last.
 * IsValidGs1MarkingCode checks only the length and the byte values.
 */
#include "fpCommon/fiscal/Validators.h"

#include <array>
#include <cstdint>

#include "base/Text.h"

namespace tessan {
namespace {

// (sum of weight × digit mod 11) mod 10
template <size_t N>
int ControlDigit(const int* digits, const std::array<int, N>& weights) {
  int sum = 0;
  for (size_t i = 0; i < N; ++i)
    sum += weights[i] * digits[i];
  // A remainder of 10 from the mod 11 step becomes control digit 0. Digits 1 to 9 with the
  // 10-digit weights sum to 279, and 279 mod 11 is 4, so 1234567894 passes.
  return sum % 11 % 10;
}

}  // namespace

bool IsValidInn(std::string_view text) {
  const auto number = ParseInt64(text);
  if (!number) return false;
  int count = 0;
  // The digit count comes from the magnitude, so every other size and every negative number fails
  // here.
  if (*number >= 1000000000LL && *number <= 9999999999LL) {
    count = 10;
  } else if (*number >= 100000000000LL && *number <= 999999999999LL) {
    count = 12;
  } else {
    return false;
  }
  int d[12] = {};
  int64_t rest = *number;
  // Fills d from the right, so d[0] holds the leading digit.
  for (int i = count - 1; i >= 0; --i, rest /= 10)
    d[i] = static_cast<int>(rest % 10);

  if (count == 10) {
    static constexpr std::array<int, 9> kWeights = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    return d[9] == ControlDigit(d, kWeights);
  }
  static constexpr std::array<int, 10> kWeights11 = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  static constexpr std::array<int, 11> kWeights12 = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  // The 11th digit is checked over the first 10 digits, and the 12th over the first 11, which
  // includes the 11th.
  return d[10] == ControlDigit(d, kWeights11) && d[11] == ControlDigit(d, kWeights12);
}

bool IsValidGtin(std::string_view text) {
  const size_t n = text.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // From the digit next to the check digit towards the first: weights 3, 1, 3 ...
  int sum = 0;
  int weight = 3;
  // i-- > 0 starts at n-2 and stops after 0 without wrapping the unsigned index. For 1234567, the
  // digits 7 down to 1 weigh 3, 1, 3 and so on and sum to 60, so the check digit is 0 and 12345670
  // is valid.
  for (size_t i = n - 1; i-- > 0;) {
    sum += weight * (text[i] - '0');
    // 4 - weight flips the weight between 3 and 1.
    weight = 4 - weight;
  }
  return text[n - 1] - '0' == (10 - sum % 10) % 10;
}

bool IsValidGs1MarkingCode(std::string_view code) {
  if (code.size() < 20 || code.size() > 256) return false;
  for (const char c : code) {
    const auto b = static_cast<unsigned char>(c);
    // The cast to unsigned char keeps bytes above 7F from turning negative, so they fail the 0x7E
    // bound like other non-ASCII bytes.
    if (b != 0x1D && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

}  // namespace tessan
