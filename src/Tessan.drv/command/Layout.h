// Typed layouts: the fields of a command's request or answer, each with a
// name and a kind, so that the protocol code builds requests and reads
// answers by field name and no byte position is written anywhere else.
//
// A layout is a struct that names its command and lists its fields in the
// order they travel; each field is a type of its own, derived from its kind
// (and so not named like what a kind declares: ValueType, Read, Write):
//
//   struct FindDocumentAnswer : AnswerLayout<cmd::kFF0A_FIND_FD_BY_NUMBER> {
//     struct Type : field::Byte {};
//     struct Time : field::FnDateTime {};
//     ...
//     using Fields = FieldList<Type, Acknowledged, Time, Number, Sign, Operation, Total>;
//   };
//
//   printer.Execute(Request<FindDocumentRequest>().Set<FindDocumentRequest::Number>(n), result);
//   const auto answer = printer.Answer<FindDocumentAnswer>();
//   answer.Get<FindDocumentAnswer::Type>();    // required: a short answer is an internal error
//   answer.Find<FindDocumentAnswer::Total>();  // nullopt when the answer ends before it
//
// The kinds of fields are in FieldKinds.h; the layouts of the commands the
// driver sends in StateLayouts.h, DocumentLayouts.h and PrintLayouts.h.
//
// Every layout is compared with its command's row of the table while the
// code that uses it compiles (FormatCheck.h): the same fields in the same
// order, the same widths, kinds the row's type codes can describe. The row
// is what the traffic log shows, so the log and the driver cannot drift
// apart. A request converts to bytes only when every field is written; a sum
// of money or a quantity its field cannot hold fails the command before it
// is sent instead of reaching the printer cut short.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Tessan.drv/command/CommandRows.h"
#include "Tessan.drv/command/FieldKinds.h"
#include "Tessan.drv/command/Fields.h"
#include "Tessan.drv/command/FormatCheck.h"
#include "base/Errors.h"
#include "base/Text.h"

namespace tessan {

// The fields of a layout, in the order they travel.
template <typename... Fields>
struct FieldList {
  static constexpr size_t kCount = sizeof...(Fields);
  static constexpr std::array<FieldShape, kCount> kShapes{Fields::kShape...};

  // The position of F in the list; kCount when it is not there once.
  template <typename F>
  static consteval size_t IndexOf() {
    constexpr std::array<bool, kCount> same{std::is_same_v<F, Fields>...};
    size_t index = kCount;
    size_t hits = 0;
    for (size_t i = 0; i < kCount; ++i) {
      if (same[i]) {
        index = i;
        ++hits;
      }
    }
    return hits == 1 ? index : kCount;
  }

  // The byte offset of the field at `index` from the first field.
  static consteval size_t OffsetOf(size_t index) {
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i)
      offset += kShapes[i].width * kShapes[i].repeat;
    return offset;
  }

  // The number of row fields before the field at `index` (a repeated field
  // and the state date-time stand for several).
  static constexpr size_t RowIndexOf(size_t index) {
    size_t rows = 0;
    for (size_t i = 0; i < index; ++i)
      rows += kShapes[i].repeat * (kShapes[i].kind == FieldKind::kStateDateTime ? 2 : 1);
    return rows;
  }
};

// The bases of layouts: the commands whose row describes the layout (several
// when commands share their fields) and the direction.
template <uint16_t... Codes>
struct RequestLayout {
  static constexpr std::array<uint16_t, sizeof...(Codes)> kCodes{Codes...};
  static constexpr bool kAnswer = false;
  static constexpr bool kDescribed = true;
};

template <uint16_t... Codes>
struct AnswerLayout {
  static constexpr std::array<uint16_t, sizeof...(Codes)> kCodes{Codes...};
  static constexpr bool kAnswer = true;
  static constexpr bool kDescribed = true;
};

// The request of a command whose row the table leaves undescribed (the log
// shows its frames as unknown): there is nothing to compare it with, and it
// is checked only that the row stays so. Describing the row turns it into a
// RequestLayout.
template <uint16_t Code>
struct UndescribedRequestLayout {
  static constexpr std::array<uint16_t, 1> kCodes{Code};
  static constexpr bool kAnswer = false;
  static constexpr bool kDescribed = false;
};

// What the comparison of a layout with its rows found.
inline constexpr int kLayoutHasNoRow = -2;        // a code without a row
inline constexpr int kLayoutRowUndescribed = -3;  // the row describes no fields
inline constexpr int kLayoutRowIsDescribed = -4;  // an undescribed layout of a described row

// kLayoutMatches, a kLayout... value above, or the index of the first field
// of L that disagrees with the row (the number of fields when the row has
// more).
template <typename L>
consteval int LayoutVerdict() {
  for (const uint16_t code : L::kCodes) {
    const int index = RowIndexOf(code);
    if (index < 0) return kLayoutHasNoRow;
    const CommandInfo& row = kCommandRows[static_cast<size_t>(index)];
    if (!L::kDescribed) {
      if (row.Described()) return kLayoutRowIsDescribed;
      continue;
    }
    if (!row.Described()) return kLayoutRowUndescribed;
    const int mismatch = LayoutMismatch(L::kAnswer ? row.answer : row.request, L::Fields::kShapes);
    if (mismatch != kLayoutMatches) return mismatch;
  }
  return kLayoutMatches;
}

// Instantiated once per layout by whatever uses it.
template <typename L>
struct CheckedLayout {
  static_assert(LayoutVerdict<L>() == kLayoutMatches,
                "a typed layout must name the fields of its command's row in the command "
                "table: the same fields in the same order, the same widths and kinds the row's "
                "type codes describe (the value compared is the index of the first field that "
                "differs)");
  static constexpr bool kValue = true;
};

namespace layout_detail {

// The first value of a request that did not fit its field.
struct Failure {
  int field = -1;      // of the layout; -1 for none
  size_t element = 0;  // of a repeated field
  int64_t value = 0;
  int64_t maximum = 0;
};

// A value the field cannot hold: the row field's description, the value and
// the largest one, as the limits check words it.
std::string OutOfRangeText(uint16_t code, bool answer, size_t rowField, int64_t value,
                           int64_t maximum);

// An optional of a value, which may be one already (a date).
template <typename T>
struct Optional {
  using Type = std::optional<T>;
};
template <typename T>
struct Optional<std::optional<T>> {
  using Type = std::optional<T>;
};

// A field of several alike (field::Repeated).
template <typename F>
concept RepeatedField = requires {
  typename F::Element;
};

}  // namespace layout_detail

// Parameters of one command ready for the link, or the reason they are not.
class CommandRequest {
 public:
  uint16_t Code() const { return code_; }
  const Bytes& Parameters() const { return parameters_; }
  // Empty unless a value did not fit its field; such a request is not sent.
  const std::string& Error() const { return error_; }

 private:
  template <typename, uint64_t>
  friend class Request;
  CommandRequest(uint16_t code, Bytes parameters, std::string error)
      : code_(code), parameters_(std::move(parameters)), error_(std::move(error)) {}

  uint16_t code_;
  Bytes parameters_;
  std::string error_;
};

// Builds the parameters of a request layout L by field name. Written keeps
// which fields are written: a field is written once, and the request
// converts to a CommandRequest only when all are (a field for the rest of the
// data may stay empty).
template <typename L, uint64_t Written = 0>
class Request {
  using Fields = typename L::Fields;
  static constexpr size_t kCount = Fields::kCount;
  static_assert(CheckedLayout<L>::kValue);
  static_assert(!L::kAnswer, "a request is built by a request layout");
  static_assert(kCount <= 64);

  static constexpr uint64_t kAll = kCount == 64 ? ~uint64_t{0} : (uint64_t{1} << kCount) - 1;
  static constexpr uint64_t kOptional =
      kCount > 0 && Fields::kShapes[kCount - 1].width == kRestWidth ? uint64_t{1} << (kCount - 1)
                                                                    : 0;

  template <typename F>
  static constexpr uint64_t BitOf() {
    constexpr size_t index = Fields::template IndexOf<F>();
    static_assert(index < kCount, "the field is not one of this layout's");
    return uint64_t{1} << index;
  }

 public:
  Request() requires(L::kCodes.size() == 1) : code_(L::kCodes[0]) {}
  // A layout that several commands share: the command to send.
  explicit Request(uint16_t code) : code_(code) {
    Check(std::find(L::kCodes.begin(), L::kCodes.end(), code) != L::kCodes.end(),
          Format("Command %.2xh has another layout", static_cast<unsigned>(code)),
          "Tessan.drv/uProto");
  }

  template <typename F, typename V>
  [[nodiscard]] Request<L, Written | BitOf<F>()> Set(V&& value) && {
    static_assert((Written & BitOf<F>()) == 0, "a field is written once");
    constexpr size_t index = Fields::template IndexOf<F>();
    Request<L, Written | BitOf<F>()> next(code_, std::move(parts_), failure_);
    Bytes& out = next.parts_[index];
    if constexpr (layout_detail::RepeatedField<F>) {
      static_assert(std::tuple_size_v<std::remove_cvref_t<V>> == F::kCount,
                    "a repeated field takes as many values as it repeats");
      for (size_t i = 0; i < F::kCount; ++i) {
        if (!F::Element::Write(out, value[i])) next.Fail(index, i, value[i], F::Element::kMax);
      }
    } else if (!F::Write(out, std::forward<V>(value))) {
      // Only the kinds with a largest value refuse one.
      if constexpr (requires { F::kMax; } && std::is_arithmetic_v<std::remove_cvref_t<V>>) {
        next.Fail(index, 0, static_cast<int64_t>(value), F::kMax);
      }
    }
    return next;
  }

  // The parameter bytes in the layout's order.
  operator CommandRequest() const {  // NOLINT(google-explicit-constructor)
    static_assert((Written | kOptional) == kAll, "every field of a request must be written");
    Bytes parameters;
    for (const Bytes& part : parts_)
      parameters.insert(parameters.end(), part.begin(), part.end());
    std::string error;
    if (failure_.field >= 0) {
      error = layout_detail::OutOfRangeText(
          code_, false, Fields::RowIndexOf(static_cast<size_t>(failure_.field)) + failure_.element,
          failure_.value, failure_.maximum);
    }
    return {code_, std::move(parameters), std::move(error)};
  }

 private:
  template <typename, uint64_t>
  friend class Request;

  using Failure = layout_detail::Failure;

  Request(uint16_t code, std::array<Bytes, kCount>&& parts, Failure failure)
      : code_(code), parts_(std::move(parts)), failure_(failure) {}

  void Fail(size_t field, size_t element, int64_t value, int64_t maximum) {
    if (failure_.field >= 0) return;
    failure_ = {static_cast<int>(field), element, value, maximum};
  }

  uint16_t code_;
  std::array<Bytes, kCount> parts_{};
  Failure failure_;
};

// Reads the fields of an answer layout L by name from an answer (byte 0 the
// device error code, the fields from byte 1). The answer is referred to, not
// copied: it stays valid until the next command.
template <typename L>
class AnswerReader {
  using Fields = typename L::Fields;
  static_assert(CheckedLayout<L>::kValue);
  static_assert(L::kAnswer, "an answer is read by an answer layout");

  // The device error code comes first.
  static constexpr size_t kFirstField = 1;

  template <typename F>
  static consteval size_t IndexOf() {
    constexpr size_t index = Fields::template IndexOf<F>();
    static_assert(index < Fields::kCount, "the field is not one of this layout's");
    return index;
  }
  template <typename F>
  static constexpr size_t kAt = kFirstField + Fields::OffsetOf(IndexOf<F>());
  template <typename F>
  static constexpr size_t kWidth = F::kShape.width* F::kShape.repeat;

 public:
  explicit AnswerReader(const Bytes& answer) : fields_(answer) {}

  // Whether the answer reaches to the end of the field (to its start for a
  // field of the rest of the data).
  template <typename F>
  bool Has() const {
    return fields_.Has(kAt<F>, kWidth<F>);
  }
  // The field's value; an answer too short to hold it is an internal error
  // of the operation.
  template <typename F>
  typename F::ValueType Get() const {
    return F::Read(fields_, kAt<F>);
  }
  // The field's value, or nullopt when the answer ends before it (another
  // firmware's shorter answer). A date that is there but invalid is nullopt
  // as well.
  template <typename F>
  typename layout_detail::Optional<typename F::ValueType>::Type Find() const {
    if (!Has<F>()) return std::nullopt;
    return Get<F>();
  }
  // The first `count` bytes of a field of the rest of the data; fewer is an
  // internal error.
  template <typename F>
  Bytes Leading(size_t count) const {
    static_assert(F::kShape.width == kRestWidth, "only the rest of the data varies in length");
    return fields_.Span(kAt<F>, count);
  }
  // The field's bytes as they came (for the log); required like Get.
  template <typename F>
  Bytes Raw() const {
    if constexpr (F::kShape.width == kRestWidth) {
      return fields_.Rest(kAt<F>);
    } else {
      return fields_.Span(kAt<F>, kWidth<F>);
    }
  }

  // All the data after the device error code, for messages about it.
  Bytes Data() const { return fields_.Rest(kFirstField); }
  size_t Size() const { return fields_.size(); }
  uint8_t ErrorCode() const { return fields_.Byte(0); }

 private:
  AnswerFields fields_;
};

namespace layout_detail {

// Whether the row of a code asks for no parameters (or describes none).
constexpr bool TakesNoParameters(uint16_t code) {
  const int index = RowIndexOf(code);
  if (index < 0) return false;
  const CommandInfo& row = kCommandRows[static_cast<size_t>(index)];
  return !row.Described() || row.request[0] == '\0';
}

// Called while compiling for a command sent bare whose row lists request
// fields; being no constant expression, it stops the compilation there.
void CommandRowAsksForParameters();

}  // namespace layout_detail

// A command sent without parameters. Built from a constant only, and checked
// while compiling that its row asks for none.
class BareCommand {
 public:
  consteval BareCommand(uint16_t code)  // NOLINT(google-explicit-constructor)
      : code_(code) {
    if (!layout_detail::TakesNoParameters(code)) layout_detail::CommandRowAsksForParameters();
  }
  uint16_t Code() const { return code_; }

 private:
  uint16_t code_;
};

}  // namespace tessan
