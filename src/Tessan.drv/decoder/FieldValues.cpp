#include "Tessan.drv/decoder/FieldValues.h"

#include <algorithm>
#include <iterator>

#include "Tessan.drv/decoder/CommandFields.h"
#include "Tessan.drv/decoder/NameTables.h"
#include "Tessan.drv/decoder/TlvRendering.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/fiscal/TagValueTexts.h"

namespace tessan {
namespace {

std::string Text1251(ByteSpan bytes, bool verbose) {
  size_t size = bytes.size();
  // Fixed-width texts are padded with zero bytes; only the verbose log shows
  // the padding.
  if (!verbose) {
    while (size > 0 && bytes[size - 1] == 0)
      --size;
  }
  return LogText(bytes.first(size), kCodePage1251);
}

// Two digits, or "??" when the part is missing.
std::string Part2(ByteSpan bytes, size_t i) {
  if (i >= bytes.size()) return "??";
  std::string digits = std::to_string(bytes[i]);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

std::string Year(ByteSpan bytes, size_t i) {
  return i < bytes.size() ? std::to_string(2000u + bytes[i]) : "????";
}

// Day, month and year at the given positions, shown day first.
std::string DateText(ByteSpan bytes, size_t day, size_t month, size_t year) {
  return Part2(bytes, day) + "." + Part2(bytes, month) + "." + Year(bytes, year);
}

std::string Binary(uint64_t value, int digits) {
  std::string text;
  for (int bit = digits - 1; bit >= 0; --bit)
    text += (value >> bit & 1) != 0 ? '1' : '0';
  return text;
}

// "%d (%s)" with "??" for a value without a name.
std::string NumberAndName(uint64_t value, const char* name) {
  return Decimal(value) + " (" + (name != nullptr ? name : "??") + ")";
}

// "(bit) name" after ", " unless it is the list's first.
void AppendBit(std::string& text, bool& first, int bit, const char* name) {
  if (!first) text += ", ";
  first = false;
  text += '(';
  text += std::to_string(bit);
  text += ") ";
  text += name;
}

// The verbose form of a flag byte: "%sb [%s]" with "(bit) name" per set bit.
std::string FlagList(uint64_t value, int bits, const char* (*name)(int bit)) {
  std::string text = Binary(value, bits) + "b [";
  bool first = true;
  for (int bit = 0; bit < bits; ++bit) {
    if ((value >> bit & 1) == 0) continue;
    const char* n = name(bit);
    AppendBit(text, first, bit, n != nullptr ? n : "??");
  }
  text += ']';
  return text;
}

std::string DeviceFlags(uint64_t value, bool verbose) {
  std::string text = Binary(value & 0xFFFF, 16) + "b";
  if (!verbose) return text;
  // Every state query's answer carries these at the verbose level: the
  // line is put together by appending, without printf-style formatting.
  text += " [";
  bool first = true;
  for (int bit = 0; bit < 16; ++bit) {
    const DeviceFlagInfo& flag = DeviceFlag(bit);
    AppendBit(text, first, bit, flag.name);
    text += ": ";
    text += (value >> bit & 1) != 0 ? flag.set : flag.clear;
  }
  text += ']';
  return text;
}

// The mode byte: low four bits the mode, high four bits the state within it.
std::string Mode(uint64_t value, bool verbose) {
  const int mode = static_cast<int>(value & 0x0F);
  const int state = static_cast<int>(value >> 4 & 0x0F);
  const char* name = value <= 0xFF ? ModeName(mode, verbose) : nullptr;
  if (name == nullptr) return Decimal(value) + " (\?\?)";
  std::string text = name;
  const char* stateName = ModeStateName(mode, state);
  if (stateName != nullptr) {
    text += std::string(": ") + stateName;
  } else if (state != 0) {
    text += ": ??";
  }
  return (state != 0 ? Format("%d.%d", mode, state) : Decimal(static_cast<uint64_t>(mode))) + " (" +
         text + ")";
}

std::string Money(ByteSpan bytes) {
  // All-ones asks the printer to compute the amount itself.
  if (bytes.size() == 5 &&
      std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; })) {
    return "не указано";
  }
  return FixedPoint(LittleEndian(bytes), 2);
}

std::string Percent(ByteSpan bytes) {
  const auto value = static_cast<int16_t>(static_cast<uint16_t>(LittleEndian(bytes)));
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  return Format("%s%d.%02d %%", value < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

std::string PaymentMethod(uint64_t value) {
  const std::string name = PaymentMethodText(static_cast<int64_t>(value & 0xFFFFFFFF));
  return NumberAndName(value, name.empty() || value > 0xFF ? nullptr : name.c_str());
}

// What a renderer is given: the field's bytes, the little-endian value of
// their first 8, and whether the log is verbose.
struct Field {
  ByteSpan bytes;
  uint64_t value;
  bool verbose;
  // A number wider than 8 bytes would lose its high bytes: it is shown
  // whole, in hexadecimal.
  bool TooWide() const { return bytes.size() > 8; }
};

struct TypeRenderer {
  std::string_view type;
  std::string (*render)(const Field& field);
};

// The type codes rendered by type alone, whatever the command.
constexpr TypeRenderer kRenderers[] = {
    {"I", [](const Field& f) { return f.TooWide() ? HexBytes(f.bytes, true) : Decimal(f.value); }},
    {"S", [](const Field& f) { return Text1251(f.bytes, f.verbose); }},
    {"H", [](const Field& f) { return HexBytes(f.bytes, true); }},
    {"d", [](const Field& f) { return DateText(f.bytes, 0, 1, 2); }},
    {"D", [](const Field& f) { return DateText(f.bytes, 2, 1, 0); }},
    {"T",
     [](const Field& f) {
       return Part2(f.bytes, 0) + ":" + Part2(f.bytes, 1) + ":" + Part2(f.bytes, 2);
     }},
    {"DT",
     [](const Field& f) {
       return DateText(f.bytes, 2, 1, 0) + " " + Part2(f.bytes, 3) + ":" + Part2(f.bytes, 4);
     }},
    {"_", [](const Field&) { return std::string(".."); }},
    {"A", [](const Field& f) { return f.TooWide() ? HexBytes(f.bytes, true) : Money(f.bytes); }},
    {"Q",
     [](const Field& f) { return f.TooWide() ? HexBytes(f.bytes, true) : FixedPoint(f.value, 6); }},
    {"P", [](const Field& f) { return Percent(f.bytes); }},
    {"B",
     [](const Field& f) { return f.bytes.empty() ? std::string("??") : BinaryBytes(f.bytes); }},
    {"FP",
     [](const Field& f) {
       const uint64_t flags = f.bytes.empty() ? 0 : f.bytes[0];
       return f.verbose ? FlagList(flags, 8, PrintFlagName) : HexU(flags, 2) + "h";
     }},
    {"DF", [](const Field& f) { return DeviceFlags(f.value, f.verbose); }},
    {"DM", [](const Field& f) { return Mode(f.value, f.verbose); }},
    {"DS", [](const Field& f) { return NumberAndName(f.value, SubmodeName(f.value)); }},
    {"TT", [](const Field& f) { return FlagList(f.value & 0xFF, 8, TaxSystemName); }},
    {"WM", [](const Field& f) { return FlagList(f.value & 0xFF, 8, WorkModeName); }},
    {"IK", [](const Field& f) { return NumberAndName(f.value, ItemKindName(f.value)); }},
    {"PK", [](const Field& f) { return PaymentMethod(f.value); }},
    {"MO", [](const Field& f) { return NumberAndName(f.value, ModelName(f.value)); }},
    {"LA", [](const Field& f) { return NumberAndName(f.value, LanguageName(f.value)); }},
    {"TA", [](const Field& f) { return NumberAndName(f.value, SettingsTableName(f.value)); }},
    {"TL", [](const Field& f) { return RenderTlv(f.bytes, f.verbose); }},
};

const TypeRenderer* RendererOf(std::string_view type) {
  const auto* found = std::find_if(std::begin(kRenderers), std::end(kRenderers),
                                   [&](const TypeRenderer& r) { return r.type == type; });
  return found != std::end(kRenderers) ? found : nullptr;
}

}  // namespace

std::string HexBytes(ByteSpan bytes, bool blanks) {
  return HexDump(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 blanks);
}

uint64_t LittleEndian(ByteSpan bytes) {
  uint64_t value = 0;
  const size_t n = std::min<size_t>(bytes.size(), 8);
  for (size_t i = n; i > 0; --i)
    value = value << 8 | bytes[i - 1];
  return value;
}

std::string Decimal(uint64_t value) {
  return std::to_string(value);
}

std::string FixedPoint(uint64_t value, int places) {
  std::string digits = Decimal(value);
  if (places <= 0) return digits;
  const auto width = static_cast<size_t>(places);
  // Done on the digits, so any number of places works without overflow.
  if (digits.size() <= width) digits.insert(0, width + 1 - digits.size(), '0');
  digits.insert(digits.size() - width, 1, '.');
  return digits;
}

std::string LogText(ByteSpan bytes, int codePage) {
  const auto toUtf8 = codePage == kCodePage866 ? Cp866ToUtf8 : Cp1251ToUtf8;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string text;
  size_t start = 0;
  for (size_t zero = raw.find('\0'); zero != std::string_view::npos; zero = raw.find('\0', start)) {
    text += toUtf8(raw.substr(start, zero - start)) + "<NUL>";
    start = zero + 1;
  }
  return text + toUtf8(raw.substr(start));
}

std::string BinaryBytes(ByteSpan bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += Binary(bytes[i], 8) + "b";
  }
  return text;
}

bool IsGeneralFieldType(std::string_view type) {
  return RendererOf(type) != nullptr;
}

std::string RenderFieldValue(std::string_view type, ByteSpan bytes, bool verbose,
                             const FieldPlace& place) {
  const TypeRenderer* renderer = RendererOf(type);
  if (renderer == nullptr) return RenderCommandField(place, bytes, verbose);
  return renderer->render(Field{bytes, LittleEndian(bytes), verbose});
}

}  // namespace tessan
