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

std::string Hex(ByteSpan bytes, bool blanks) {
  return HexDump(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 blanks);
}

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
  return i < bytes.size() ? Format("%02u", static_cast<unsigned>(bytes[i])) : "??";
}

std::string Year(ByteSpan bytes, size_t i) {
  return i < bytes.size() ? Format("%04u", 2000u + bytes[i]) : "????";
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

// The verbose form of a flag byte: "%sb [%s]" with "(bit) name" per set bit.
std::string FlagList(uint64_t value, int bits, const char* (*name)(int bit)) {
  std::string list;
  for (int bit = 0; bit < bits; ++bit) {
    if ((value >> bit & 1) == 0) continue;
    const char* n = name(bit);
    list += Format("%s(%d) %s", list.empty() ? "" : ", ", bit, n != nullptr ? n : "??");
  }
  return Binary(value, bits) + "b [" + list + "]";
}

std::string DeviceFlags(uint64_t value, bool verbose) {
  const std::string digits = Binary(value & 0xFFFF, 16) + "b";
  if (!verbose) return digits;
  std::string list;
  for (int bit = 0; bit < 16; ++bit) {
    const DeviceFlagInfo& flag = DeviceFlag(bit);
    list += Format("%s(%d) %s: %s", bit == 0 ? "" : ", ", bit, flag.name,
                   (value >> bit & 1) != 0 ? flag.set : flag.clear);
  }
  return digits + " [" + list + "]";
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

}  // namespace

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
  static constexpr std::string_view kTypes[] = {"I",  "S",  "H",  "d",  "D",  "T",  "DT", "_",
                                                "A",  "Q",  "P",  "B",  "FP", "DF", "DM", "DS",
                                                "TT", "WM", "IK", "PK", "MO", "LA", "TA", "TL"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::string RenderFieldValue(std::string_view type, ByteSpan bytes, bool verbose,
                             const FieldPlace& place) {
  const uint64_t value = LittleEndian(bytes);
  // A number wider than 8 bytes would lose its high bytes: show them all.
  const bool tooWide = bytes.size() > 8;
  if (type == "I") return tooWide ? Hex(bytes, true) : Decimal(value);
  if (type == "S") return Text1251(bytes, verbose);
  if (type == "H") return Hex(bytes, true);
  if (type == "d") return DateText(bytes, 0, 1, 2);
  if (type == "D") return DateText(bytes, 2, 1, 0);
  if (type == "T") return Part2(bytes, 0) + ":" + Part2(bytes, 1) + ":" + Part2(bytes, 2);
  if (type == "DT") return DateText(bytes, 2, 1, 0) + " " + Part2(bytes, 3) + ":" + Part2(bytes, 4);
  if (type == "_") return "..";
  if (type == "A") return tooWide ? Hex(bytes, true) : Money(bytes);
  if (type == "Q") return tooWide ? Hex(bytes, true) : FixedPoint(value, 6);
  if (type == "P") return Percent(bytes);
  if (type == "B") return bytes.empty() ? "??" : BinaryBytes(bytes);
  if (type == "FP") {
    const uint64_t flags = bytes.empty() ? 0 : bytes[0];
    return verbose ? FlagList(flags, 8, PrintFlagName) : HexU(flags, 2) + "h";
  }
  if (type == "DF") return DeviceFlags(value, verbose);
  if (type == "DM") return Mode(value, verbose);
  if (type == "DS") return NumberAndName(value, SubmodeName(value));
  if (type == "TT") return FlagList(value & 0xFF, 8, TaxSystemName);
  if (type == "WM") return FlagList(value & 0xFF, 8, WorkModeName);
  if (type == "IK") return NumberAndName(value, ItemKindName(value));
  if (type == "PK") return PaymentMethod(value);
  if (type == "MO") return NumberAndName(value, ModelName(value));
  if (type == "LA") return NumberAndName(value, LanguageName(value));
  if (type == "TA") return NumberAndName(value, SettingsTableName(value));
  if (type == "TL") return RenderTlv(bytes, verbose);
  return RenderCommandField(place, bytes, verbose);
}

}  // namespace tessan
