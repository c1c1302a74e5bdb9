#include "Tessan.drv/decoder/FieldFormat.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/Encoding.h"

namespace tessan {
namespace {

constexpr size_t kMaxFieldLength = 255;

struct FieldText {
  std::string_view type;
  std::string_view length;  // empty: what the other fields leave
  std::string_view description;
};

// One field of the format from `pos`, which moves past it; on a malformed
// field the reason instead.
std::optional<FieldText> NextField(std::string_view format, size_t& pos, const char*& error) {
  const size_t open = format.find('[', pos);
  if (open == std::string_view::npos) {
    error = "no length separator: [";
    return std::nullopt;
  }
  const size_t close = format.find("]{", open + 1);
  if (close == std::string_view::npos) {
    error = "no length separator: ]{";
    return std::nullopt;
  }
  const size_t end = format.find('}', close + 2);
  if (end == std::string_view::npos) {
    error = "no finish separator: }";
    return std::nullopt;
  }
  FieldText field{format.substr(pos, open - pos), format.substr(open + 1, close - open - 1),
                  format.substr(close + 2, end - close - 2)};
  pos = end + 1;
  return field;
}

// A decimal count; nullopt when it is not one or exceeds a field's limit.
std::optional<size_t> Count(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
    if (value > kMaxFieldLength) return std::nullopt;
  }
  return value;
}

// The sum of the numeric counts and the number of empty ones, up to the
// first malformed field (the walk reports that one when it gets there).
void Survey(std::string_view format, size_t& numeric, int& empty) {
  numeric = 0;
  empty = 0;
  size_t pos = 0;
  const char* error = nullptr;
  while (pos < format.size()) {
    const auto field = NextField(format, pos, error);
    if (!field) return;
    if (field->length.empty()) {
      ++empty;
    } else if (const auto n = Count(field->length)) {
      numeric += *n;
    }
  }
}

char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= u'\u0430' && c <= u'\u044F') return static_cast<char16_t>(c - 0x20);
  if (c >= u'\u0450' && c <= u'\u045F') return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

std::string_view LongDescription(std::string_view description) {
  return description.substr(0, description.find('|'));
}

namespace {

// Short names made once per description: a frame logged at the default
// level names every field, and making a name (through UTF-16, for the
// Cyrillic capitals) cost more than the rest of decoding it. The table's
// descriptions are a few hundred; odd ones (a fuzzed format) are named
// without being kept once the cache is full.
class ShortNames {
 public:
  void AppendTo(std::string& text, std::string_view description) {
    {
      std::lock_guard lock(mutex_);
      if (const auto it = names_.find(description); it != names_.end()) {
        text += it->second;
        return;
      }
    }
    std::string name = ShortNameOf(description);
    text += name;
    std::lock_guard lock(mutex_);
    if (names_.size() < kLimit) names_.emplace(description, std::move(name));
  }

 private:
  static constexpr size_t kLimit = 4096;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::mutex mutex_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> names_;
};

}  // namespace

void AppendShortDescription(std::string& text, std::string_view description) {
  const size_t bar = description.find('|');
  if (bar != std::string_view::npos) {
    text += description.substr(bar + 1);
    return;
  }
  static ShortNames names;
  names.AppendTo(text, description);
}

std::string ShortDescription(std::string_view description) {
  std::string text;
  AppendShortDescription(text, description);
  return text;
}

std::string ShortNameOf(std::string_view description) {
  const std::u16string text = Utf8ToUtf16(description);
  std::u16string name;
  int depth = 0;
  bool afterBlank = false;
  for (char16_t c : text) {
    if (c == u'(') {
      ++depth;
    } else if (c == u')' && depth > 0) {
      --depth;
    } else if (depth > 0) {
      // inside parentheses: dropped
    } else if (c == u' ') {
      afterBlank = true;
    } else {
      name += afterBlank ? UpperCase(c) : c;
      afterBlank = false;
    }
  }
  return Utf16ToUtf8(name);
}

std::optional<std::vector<FormatField>> ParseFormat(std::string_view format) {
  std::vector<FormatField> fields;
  size_t pos = 0;
  const char* error = nullptr;
  while (pos < format.size()) {
    const auto field = NextField(format, pos, error);
    if (!field) return std::nullopt;
    std::optional<size_t> length;
    if (!field->length.empty()) {
      length = Count(field->length);
      if (!length) return std::nullopt;
    }
    fields.push_back({field->type, length, field->description});
  }
  return fields;
}

std::string ApplyFormat(std::string_view format, ByteSpan data, bool verbose, uint32_t command) {
  size_t numeric = 0;
  int empty = 0;
  Survey(format, numeric, empty);

  std::string text;
  size_t pos = 0;    // in the format
  size_t taken = 0;  // of the data
  int index = 0;     // of the field in the format
  int rendered = 0;  // fields shown
  while (pos < format.size() && taken < data.size()) {
    const char* error = "wrong length values";
    const auto field = NextField(format, pos, error);
    std::optional<size_t> length;
    if (field) {
      if (!field->length.empty()) {
        length = Count(field->length);
      } else if (empty == 1 && numeric <= data.size() && data.size() - numeric <= kMaxFieldLength) {
        length = data.size() - numeric;
      }
    }
    if (!length) return text + " ? invalid parameters format description: " + error + " ?";
    const int fieldIndex = index++;
    if (*length == 0) continue;

    const size_t size = std::min(*length, data.size() - taken);
    const std::string value = RenderFieldValue(field->type, data.subspan(taken, size), verbose,
                                               FieldPlace{command, fieldIndex});
    taken += size;
    // Appended piece by piece: a verbose answer runs to kilobytes, and
    // each joined temporary would copy it.
    if (verbose) {
      if (rendered > 0) text += "\r\n ";
      text += ' ';
      text += value;
      text += " // ";
      text += LongDescription(field->description);
    } else {
      text += ' ';
      AppendShortDescription(text, field->description);
      text += '[';
      text += value;
      text += ']';
    }
    ++rendered;
  }
  if (pos >= format.size() && taken < data.size()) text += " ? unknown additional data ? ";
  return text;
}

}  // namespace tessan
