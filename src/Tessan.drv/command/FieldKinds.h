// The kinds of a typed layout's fields (Layout.h). A layout's field derives
// from one of them: the kind gives the field's shape, which the check against
// the command's row compares (FormatCheck.h), the type of its value, and how
// it is written into a request and read from an answer. Writers of sums and
// quantities refuse a value their width cannot hold; every other number is
// cut to its width, as the printer's generic writer does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Tessan.drv/command/Fields.h"
#include "Tessan.drv/command/FormatCheck.h"
#include "base/DateTime.h"

namespace tessan::field {

// Written into a money field: all ones, the printer computes the value.
struct PrinterComputes {};
inline constexpr PrinterComputes kPrinterComputes{};

// An unsigned little-endian number of N bytes. A wider value is cut to the
// width, as the printer's generic writer does.
template <size_t N>
struct Integer {
  static_assert(N >= 1 && N <= 8);
  static constexpr FieldShape kShape{FieldKind::kInteger, N};
  using ValueType = std::conditional_t<
      N == 1, uint8_t,
      std::conditional_t<N == 2, uint16_t, std::conditional_t<N <= 4, uint32_t, uint64_t>>>;

  static ValueType Read(const AnswerFields& answer, size_t at) {
    if constexpr (N == 1) {
      return answer.Byte(at);
    } else if constexpr (N == 2) {
      return answer.Word(at);
    } else if constexpr (N == 4) {
      return answer.DWord(at);
    } else {
      return static_cast<ValueType>(answer.Integer(at, N));
    }
  }
  static bool Write(Bytes& out, uint64_t value) {
    AppendLE(out, value, N);
    return true;
  }
};
using Byte = Integer<1>;
using Word = Integer<2>;
using DWord = Integer<4>;

// Kopecks in N bytes (5 in every command; a cash register holds 6). All ones
// means "the printer computes it", so the largest sum is one less.
template <size_t N>
struct MoneyOf {
  static_assert(N >= 1 && N <= 7);
  static constexpr FieldShape kShape{FieldKind::kMoney, N};
  using ValueType = int64_t;
  static constexpr int64_t kMax = (int64_t{1} << (8 * N)) - 2;

  static ValueType Read(const AnswerFields& answer, size_t at) {
    return static_cast<int64_t>(answer.Integer(at, N));
  }
  // A sum out of range is refused (zeros keep the field's place).
  static bool Write(Bytes& out, int64_t kopecks) {
    const bool fits = kopecks >= 0 && kopecks <= kMax;
    AppendLE(out, fits ? static_cast<uint64_t>(kopecks) : 0, N);
    return fits;
  }
  static bool Write(Bytes& out, PrinterComputes) {
    out.insert(out.end(), N, 0xFF);
    return true;
  }
};
using Money = MoneyOf<kMoneyWidth>;
static_assert(Money::kMax == kMaxMoney);

// A quantity: the driver keeps thousandths, the printer takes millionths.
template <size_t N>
struct QuantityOf {
  static_assert(N >= 1 && N <= 7);
  static constexpr FieldShape kShape{FieldKind::kQuantity, N};
  static constexpr int64_t kMax = ((int64_t{1} << (8 * N)) - 1) / 1000;  // thousandths

  static bool Write(Bytes& out, int64_t thousandths) {
    const bool fits = thousandths >= 0 && thousandths <= kMax;
    AppendLE(out, fits ? static_cast<uint64_t>(thousandths) * 1000 : 0, N);
    return fits;
  }
};
using Quantity = QuantityOf<kQuantityWidth>;

// One character (the printer's option letters).
struct Char {
  static constexpr FieldShape kShape{FieldKind::kChar, 1};
  static bool Write(Bytes& out, char c) {
    out.push_back(static_cast<uint8_t>(c));
    return true;
  }
};

// Printed text of exactly N bytes: written from UTF-8, cut or padded with
// blanks; read as UTF-8, cut at the first zero byte and trimmed.
template <size_t N>
struct Text {
  static constexpr FieldShape kShape{FieldKind::kText, N};
  using ValueType = std::string;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.Text(at, N); }
  static bool Write(Bytes& out, std::string_view utf8) {
    std::string text = PrintableText(utf8);
    text.resize(N, ' ');
    out.insert(out.end(), text.begin(), text.end());
    return true;
  }
};

// Printed text to the end of the data, up to Max bytes.
template <size_t Max = std::numeric_limits<size_t>::max()>
struct TextRest {
  static constexpr FieldShape kShape{FieldKind::kText, kRestWidth};
  using ValueType = std::string;

  static ValueType Read(const AnswerFields& answer, size_t at) {
    if (at >= answer.size()) return {};
    return answer.Text(at, std::min(answer.size() - at, Max));
  }
  static bool Write(Bytes& out, std::string_view utf8) {
    std::string text = PrintableText(utf8);
    if (text.size() > Max) text.resize(Max);
    out.insert(out.end(), text.begin(), text.end());
    return true;
  }
};

// N bytes as they are.
template <size_t N>
struct BytesOf {
  static constexpr FieldShape kShape{FieldKind::kBytes, N};
  using ValueType = Bytes;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.Span(at, N); }
};

// Bytes as they are, to the end of the data: TLV structures, table values,
// or text already in the printer's code page.
struct BytesRest {
  static constexpr FieldShape kShape{FieldKind::kBytes, kRestWidth};
  using ValueType = Bytes;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.Rest(at); }
  static bool Write(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }
  static bool Write(Bytes& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }
};

// Dates and times; a read gives nullopt for bytes that form no valid value.
struct Date {  // day, month, year - 2000
  static constexpr FieldShape kShape{FieldKind::kDate, 3};
  using ValueType = std::optional<TDateTime>;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.Date(at); }
  static bool Write(Bytes& out, TDateTime value);
};

struct FnDate {  // year - 2000, month, day
  static constexpr FieldShape kShape{FieldKind::kFnDate, 3};
  using ValueType = std::optional<TDateTime>;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.FnDate(at); }
};

struct Time {  // hours, minutes, seconds
  static constexpr FieldShape kShape{FieldKind::kTime, 3};
  static bool Write(Bytes& out, TDateTime value);
};

struct FnDateTime {  // year - 2000, month, day, hours, minutes
  static constexpr FieldShape kShape{FieldKind::kFnDateTime, 5};
  using ValueType = std::optional<TDateTime>;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.FnDateTime(at); }
};

// The state answer's date and its time, which the row describes as two
// fields: day, month, year - 2000, then hours, minutes, seconds.
struct StateDateTime {
  static constexpr FieldShape kShape{FieldKind::kStateDateTime, 6};
  using ValueType = std::optional<TDateTime>;

  static ValueType Read(const AnswerFields& answer, size_t at) { return answer.StateDateTime(at); }
};

// N fields of kind K in a row, written from an array (the payment sums of
// the receipt's close).
template <typename K, size_t N>
struct Repeated {
  static constexpr FieldShape kShape{K::kShape.kind, K::kShape.width, N};
  using Element = K;
  static constexpr size_t kCount = N;
};

}  // namespace tessan::field
