// The comparison of a typed layout with the format of its command's row,
// made while compiling (Layout.h asserts it for every layout it is given)
// and callable at run time as well, so that its verdicts can be tested.
//
// A row's format lists the fields of a request or an answer in the decoder's
// format language: a type code, "[" a byte count or nothing for the rest of
// the data "]", and "{" a description "}". A typed layout lists the same
// fields by what the protocol code does with them: a number, a text, a sum
// of money... Both must name the same fields in the same order, with the
// same widths, and each typed field must be something the row's type code
// can describe; otherwise the log would show other fields than the driver
// sends or reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tessan {

// What a typed field holds, and so which type codes of a row describe it.
enum class FieldKind : uint8_t {
  // An unsigned little-endian number: "I", the codes of numbers the log
  // shows by their names or bits (".", "B", "DF", "DM", "DS", "FD", "FP",
  // "IK", "LA", "MO", "PK", "TA", "TT", "WM"), or "H" for a number the log
  // shows in hexadecimal (the serial number of the state answer).
  kInteger,
  kChar,           // one character: "S" of one byte
  kText,           // printed text in code page 1251: "S"
  kBytes,          // bytes as they are: "H", "S", "TL" or "."
  kMoney,          // kopecks: "A"
  kQuantity,       // millionths: "Q"
  kDate,           // day, month, year - 2000: "d"
  kFnDate,         // year - 2000, month, day: "D"
  kTime,           // hours, minutes, seconds: "T"
  kFnDateTime,     // year - 2000, month, day, hours, minutes: "DT"
  kStateDateTime,  // the state answer's date and time: "d" of 3 then "T" of 3
};

// The width of a field that takes what the others leave.
inline constexpr size_t kRestWidth = 0;

// One field of a typed layout, or `repeat` alike fields in a row.
struct FieldShape {
  FieldKind kind;
  size_t width;  // bytes, kRestWidth for the rest
  size_t repeat = 1;
};

// The answer of the comparison when the layout and the format agree.
inline constexpr int kLayoutMatches = -1;

namespace format_check {

// One field of a format; `valid` is false for a malformed one.
struct RowField {
  std::string_view type;
  std::string_view description;
  size_t width = 0;
  bool rest = false;
  bool valid = false;
};

// The field at `pos`, which moves past it.
constexpr RowField NextRowField(std::string_view format, size_t& pos) {
  RowField field;
  const size_t open = format.find('[', pos);
  if (open == std::string_view::npos) return field;
  const size_t close = format.find("]{", open + 1);
  if (close == std::string_view::npos) return field;
  const size_t end = format.find('}', close + 2);
  if (end == std::string_view::npos) return field;
  field.type = format.substr(pos, open - pos);
  field.description = format.substr(close + 2, end - close - 2);
  const std::string_view count = format.substr(open + 1, close - open - 1);
  pos = end + 1;
  field.rest = count.empty();
  for (const char c : count) {
    if (c < '0' || c > '9') return field;
    field.width = field.width * 10 + static_cast<size_t>(c - '0');
    if (field.width > 255) return field;
  }
  field.valid = !field.type.empty();
  return field;
}

constexpr bool IsOneOf(std::string_view type, std::initializer_list<std::string_view> codes) {
  for (const std::string_view code : codes) {
    if (type == code) return true;
  }
  return false;
}

// Whether a row field of `type` can describe a typed field of `kind`.
constexpr bool Describes(std::string_view type, FieldKind kind) {
  switch (kind) {
    case FieldKind::kInteger:
      return IsOneOf(type, {"I", ".", "B", "DF", "DM", "DS", "FD", "FP", "H", "IK", "LA", "MO",
                            "PK", "TA", "TT", "WM"});
    case FieldKind::kChar:
    case FieldKind::kText:
      return type == "S";
    case FieldKind::kBytes:
      return IsOneOf(type, {"H", "S", "TL", "."});
    case FieldKind::kMoney:
      return type == "A";
    case FieldKind::kQuantity:
      return type == "Q";
    case FieldKind::kDate:
      return type == "d";
    case FieldKind::kFnDate:
      return type == "D";
    case FieldKind::kTime:
      return type == "T";
    case FieldKind::kFnDateTime:
      return type == "DT";
    case FieldKind::kStateDateTime:
      return false;  // two row fields, see Matches
  }
  return false;
}

// Takes the row fields of one typed field (one, or two for the state
// answer's date and time) and tells whether they describe it.
constexpr bool Matches(std::string_view format, size_t& pos, FieldShape shape) {
  if (pos >= format.size()) return false;
  if (shape.kind == FieldKind::kStateDateTime) {
    const RowField date = NextRowField(format, pos);
    if (!date.valid || date.type != "d" || date.rest || date.width != 3) return false;
    if (pos >= format.size()) return false;
    const RowField time = NextRowField(format, pos);
    return time.valid && time.type == "T" && !time.rest && time.width == 3 && shape.width == 6;
  }
  const RowField field = NextRowField(format, pos);
  if (!field.valid || !Describes(field.type, shape.kind)) return false;
  if (shape.width == kRestWidth) return field.rest;
  return !field.rest && field.width == shape.width &&
         (shape.kind != FieldKind::kChar || shape.width == 1);
}

}  // namespace format_check

// kLayoutMatches when `fields` describe exactly the fields of `format`;
// otherwise the index of the first typed field that differs from its row
// field, or fields.size() when the row has fields the layout lacks. A field
// for the rest of the data must come last.
constexpr int LayoutMismatch(std::string_view format, std::span<const FieldShape> fields) {
  size_t pos = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].width == kRestWidth && (i + 1 != fields.size() || fields[i].repeat != 1)) {
      return static_cast<int>(i);
    }
    for (size_t n = 0; n < fields[i].repeat; ++n) {
      if (!format_check::Matches(format, pos, fields[i])) return static_cast<int>(i);
    }
  }
  return pos < format.size() ? static_cast<int>(fields.size()) : kLayoutMatches;
}

}  // namespace tessan
