// The printer's field encodings below the typed layouts (Layout.h), which
// write every command's parameters and read every answer by field name:
// AnswerFields reads a field at a byte position, so a width or a byte order
// is spelled once.
//
// Integers are little-endian. Money travels in kopecks in 5 bytes, where all
// ones means "the printer computes it"; quantities in millionths in 6 bytes
// (the driver keeps thousandths, so a quantity field is the value times
// 1000). Printed texts are code page 1251 with line breaks as blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Tessan.drv/command/FrameBytes.h"
#include "base/DateTime.h"

namespace tessan {

inline constexpr size_t kMoneyWidth = 5;
// The largest sum a money field holds: all ones would tell the printer to
// compute the value itself.
inline constexpr int64_t kMaxMoney = 0xFFFFFFFFFELL;
inline constexpr size_t kQuantityWidth = 6;

// The text the printer prints: UTF-8 to code page 1251, CR and LF to blanks.
std::string PrintableText(std::string_view utf8);

// Reads typed fields of an answer by position (byte 0 is the device error
// code). A field that reaches past the end raises a TAssertion naming the
// reader and the position: a short answer is the operation's internal error,
// never a read of bytes that did not come.
class AnswerFields {
 public:
  explicit AnswerFields(const Bytes& answer) : answer_(answer) {}

  size_t size() const { return answer_.size(); }
  bool Has(size_t index, size_t width = 1) const;

  uint8_t Byte(size_t index) const;
  uint16_t Word(size_t index) const;
  uint32_t DWord(size_t index) const;
  uint64_t Integer(size_t index, size_t width) const;  // width up to 8
  int64_t Money(size_t index) const { return static_cast<int64_t>(Integer(index, kMoneyWidth)); }
  // Exactly `count` bytes.
  Bytes Span(size_t index, size_t count) const;
  // From `index` to the end (empty when the answer is shorter).
  Bytes Rest(size_t index) const;
  // `count` bytes of code page 1251 text as UTF-8, cut at the first zero byte
  // and trimmed of surrounding blanks.
  std::string Text(size_t index, size_t count) const;

  // Date-times; nullopt when the bytes are there but form no valid value.
  std::optional<TDateTime> StateDateTime(size_t index) const;  // dd mm yy hh nn ss
  std::optional<TDateTime> FnDateTime(size_t index) const;     // yy mm dd hh nn
  std::optional<TDateTime> Date(size_t index) const;           // dd mm yy
  std::optional<TDateTime> FnDate(size_t index) const;         // yy mm dd

 private:
  void Require(size_t index, size_t width, const char* reader) const;

  const Bytes& answer_;
};

}  // namespace tessan
