/*
 * Words the message for a request value its field cannot hold, and defines the non-constant
 * function that halts compiling a bare command with parameters.
 */
#include "Tessan.drv/command/Layout.h"

#include "base/Text.h"

namespace tessan::layout_detail {

std::string OutOfRangeText(uint16_t code, bool answer, size_t rowField, int64_t value,
                           int64_t maximum) {
  // The field as the log names it: the long part of its description.
  std::string_view name = "?";
  if (const CommandInfo* row = FindCommandInfo(code); row != nullptr && row->Described()) {
    const std::string_view format = answer ? row->answer : row->request;
    size_t pos = 0;
    // Walks the row's fields up to rowField; a format that ends early or is malformed leaves the
    // name "?".
    for (size_t i = 0; i <= rowField && pos < format.size(); ++i) {
      const format_check::RowField field = format_check::NextRowField(format, pos);
      if (!field.valid) break;
      if (i == rowField) name = field.description.substr(0, field.description.find('|'));
    }
  }
  // %.*s because the view need not be null-terminated.
  return Format("Invalid %.*s value %lld, must be in limits [0...%lld]",
                static_cast<int>(name.size()), name.data(), static_cast<long long>(value),
                static_cast<long long>(maximum));
}

void CommandRowAsksForParameters() {}

}  // namespace tessan::layout_detail
