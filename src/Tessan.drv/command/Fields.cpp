/*
 * Reads an answer's fields by byte position, and turns driver text into printed text. Each reader
 * goes through Require, which throws a TAssertion before any byte past the end is touched. The
 * date readers take their bytes with Span, then reorder them for the field's layout. Encode then
 * rebuilds a TDateTime from them and gives nullopt when the parts form no valid value.
 */
#include "Tessan.drv/command/Fields.h"

#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"

namespace tessan {
namespace {

constexpr const char* kSource = "Tessan.drv/uLowLvl";

// Every date field holds the year minus 2000, so a year byte of 25 becomes 2025. Invalid parts,
// such as month 13, make TryEncodeDateTime give nullopt.
std::optional<TDateTime> Encode(int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0) {
  DateTimeParts parts;
  parts.year = 2000 + year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return TryEncodeDateTime(parts);
}

}  // namespace

std::string PrintableText(std::string_view utf8) {
  std::string text = Utf8ToCp1251(utf8);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

bool AnswerFields::Has(size_t index, size_t width) const {
  // Written as a subtraction so that index plus width cannot overflow. The first test keeps the
  // subtraction from wrapping.
  return index <= answer_.size() && width <= answer_.size() - index;
}

// The reader name passed in goes into the message, so a short answer shows which accessor and
// position failed.
void AnswerFields::Require(size_t index, size_t width, const char* reader) const {
  // Every field read passes here: the message is made only for a short answer.
  if (Has(index, width)) return;
  throw TAssertion(
      Format("Device answer data is too short in %s(%d)", reader, static_cast<int>(index)),
      kSource);
}

uint8_t AnswerFields::Byte(size_t index) const {
  Require(index, 1, "bGetAnswData");
  return answer_[index];
}

uint16_t AnswerFields::Word(size_t index) const {
  Require(index, 2, "wGetAnswData");
  return static_cast<uint16_t>(Integer(index, 2));
}

uint32_t AnswerFields::DWord(size_t index) const {
  Require(index, 4, "dwGetAnswData");
  return static_cast<uint32_t>(Integer(index, 4));
}

uint64_t AnswerFields::Integer(size_t index, size_t width) const {
  Require(index, width, "qwGetAnswData");
  uint64_t value = 0;
  // The whole width is checked, but at most 8 bytes are read, since more would not fit in a
  // uint64_t.
  for (size_t i = 0; i < width && i < 8; ++i)
    value |= static_cast<uint64_t>(answer_[index + i]) << (8 * i);
  return value;
}

Bytes AnswerFields::Span(size_t index, size_t count) const {
  Require(index, count, "sGetAnswData");
  return Bytes(answer_.begin() + static_cast<std::ptrdiff_t>(index),
               answer_.begin() + static_cast<std::ptrdiff_t>(index + count));
}

Bytes AnswerFields::Rest(size_t index) const {
  // Unlike the other readers it never throws: a start at or past the end gives an empty result.
  if (index >= answer_.size()) return {};
  return Bytes(answer_.begin() + static_cast<std::ptrdiff_t>(index), answer_.end());
}

std::string AnswerFields::Text(size_t index, size_t count) const {
  const Bytes raw = Span(index, count);
  std::string text(raw.begin(), raw.end());
  // With no zero byte, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  return Cp1251ToUtf8(TrimControl(text));
}

std::optional<TDateTime> AnswerFields::StateDateTime(size_t index) const {
  const Bytes b = Span(index, 6);
  // The bytes come as day, month, year, hours, minutes, seconds, so the year is b[2].
  return Encode(b[2], b[1], b[0], b[3], b[4], b[5]);
}

std::optional<TDateTime> AnswerFields::FnDateTime(size_t index) const {
  const Bytes b = Span(index, 5);
  return Encode(b[0], b[1], b[2], b[3], b[4]);
}

std::optional<TDateTime> AnswerFields::Date(size_t index) const {
  const Bytes b = Span(index, 3);
  // Reversed from FnDate: here the day comes first and the year last.
  return Encode(b[2], b[1], b[0]);
}

std::optional<TDateTime> AnswerFields::FnDate(size_t index) const {
  const Bytes b = Span(index, 3);
  return Encode(b[0], b[1], b[2]);
}

}  // namespace tessan
