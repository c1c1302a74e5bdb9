// The format language that describes the fields of a command or an answer in
// the command table, and the walk that renders data by it.
//
// A format is a sequence of fields without separators; each field is a type
// code (everything before "["), "[" a decimal byte count "]" and "{" a
// description "}". The description is a long text, optionally followed by
// "|" and a short name; it may be empty. An empty count takes what the
// numeric counts leave of the data (at most one field may have one); a
// count must come out between 0 and 255, and a field of 0 bytes is skipped.
//   "I[1]{Порядковый номер оператора|НомОп}S[]{Текст}"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tessan.drv/decoder/FieldValues.h"

namespace tessan {

// Renders `data` by `format`: per field " short[value]", or when verbose
// " value // long description" with a line break and a blank before every
// field but the first. The walk stops when the format or the data is used
// up; data left when the format is used up adds " ? unknown additional
// data ? ". A malformed format ends the walk with " ? invalid parameters
// format description: <reason> ?". `command` chooses the rendering of the
// command-specific type codes.
std::string ApplyFormat(std::string_view format, ByteSpan data, bool verbose, uint32_t command);

// One field of a format: its type code, its byte count (nullopt for an
// empty count) and its description.
struct FormatField {
  std::string_view type;
  std::optional<size_t> length;
  std::string_view description;
};

// The fields of a well-formed format, or nullopt when a field is malformed
// or a count is not a number up to 255. Views into `format`.
std::optional<std::vector<FormatField>> ParseFormat(std::string_view format);

// The short name of a long description: parenthesised parts dropped, blanks
// removed and the letter after each blank upper-cased ("Порядковый номер
// оператора" gives "ПорядковыйНомерОператора").
std::string ShortNameOf(std::string_view description);

// The short name of a description "long|short": the part after "|", or the
// short name made from the long part when there is none.
std::string ShortDescription(std::string_view description);
// The same, appended to `text`.
void AppendShortDescription(std::string& text, std::string_view description);

// The long part of a description "long|short".
std::string_view LongDescription(std::string_view description);

}  // namespace tessan
