/*
 * Turns the TLV bytes of a stored document into readable lines for DescribeFiscalData. Describe
 * splits the bytes with SplitTlvs and looks each tag up in kTags. A structure is described again,
 * recursively, with a deeper indent; any other value is formatted by Value according to the tag's
 * Kind. Three cases fall back to a hex dump: tags missing from the table, values wider than eight
 * bytes for number-like kinds, and kinds with no text form. Nothing is kept between calls; the
 * lines vector is the only thing built up.
 */
#include "core/control/FiscalTags.h"

#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/state/Journal.h"
#include "core/model/state/Receipt.h"

namespace tessan::emu {
namespace {

// How a value is written: the storage's text is code page 866, numbers and
// sums little-endian, a quantity a byte of decimal places and its digits.
enum class Kind : uint8_t { kText, kNumber, kMoney, kTime, kQuantity, kStructure, kBytes };

// kind chooses how Value formats the attribute, and name is printed after the tag number on each
// line.
struct TagName {
  uint16_t tag;
  Kind kind;
  const char* name;
};

// The attributes the printer puts into its documents or is sent by the host.
constexpr TagName kTags[] = {
    {1008, Kind::kText, "телефон или электронный адрес покупателя"},
    {1009, Kind::kText, "адрес расчетов"},
    {1012, Kind::kTime, "дата, время"},
    {1013, Kind::kText, "заводской номер ККТ"},
    {1017, Kind::kText, "ИНН ОФД"},
    {1018, Kind::kText, "ИНН пользователя"},
    {1020, Kind::kMoney, "сумма расчета"},
    {1021, Kind::kText, "кассир"},
    {1023, Kind::kQuantity, "количество предмета расчета"},
    {1030, Kind::kText, "наименование предмета расчета"},
    {1031, Kind::kMoney, "сумма наличными"},
    {1037, Kind::kText, "регистрационный номер ККТ"},
    {1038, Kind::kNumber, "номер смены"},
    {1040, Kind::kNumber, "номер ФД"},
    {1041, Kind::kText, "номер ФН"},
    {1042, Kind::kNumber, "номер чека за смену"},
    {1043, Kind::kMoney, "стоимость предмета расчета"},
    {1046, Kind::kText, "наименование ОФД"},
    {1048, Kind::kText, "наименование пользователя"},
    {1054, Kind::kNumber, "признак расчета"},
    {1055, Kind::kNumber, "система налогообложения"},
    {1059, Kind::kStructure, "предмет расчета"},
    {1060, Kind::kText, "адрес сайта ФНС"},
    {1062, Kind::kNumber, "системы налогообложения"},
    {1077, Kind::kBytes, "ФП документа"},
    {1079, Kind::kMoney, "цена за единицу"},
    {1081, Kind::kMoney, "сумма безналичными"},
    {1097, Kind::kNumber, "количество непереданных ФД"},
    {1098, Kind::kTime, "дата первого из непереданных ФД"},
    {1102, Kind::kMoney, "сумма НДС по ставке 22%"},
    {1103, Kind::kMoney, "сумма НДС по ставке 10%"},
    {1104, Kind::kMoney, "сумма расчета по ставке 0%"},
    {1105, Kind::kMoney, "сумма расчета без НДС"},
    {1106, Kind::kMoney, "сумма НДС по ставке 22/122"},
    {1107, Kind::kMoney, "сумма НДС по ставке 10/110"},
    {1111, Kind::kNumber, "общее количество ФД за смену"},
    {1117, Kind::kText, "адрес электронной почты отправителя чека"},
    {1118, Kind::kNumber, "количество кассовых чеков за смену"},
    {1173, Kind::kNumber, "тип коррекции"},
    {1174, Kind::kStructure, "основание для коррекции"},
    {1177, Kind::kText, "описание коррекции"},
    {1178, Kind::kTime, "дата документа основания для коррекции"},
    {1179, Kind::kText, "номер документа основания для коррекции"},
    {1187, Kind::kText, "место расчетов"},
    {1199, Kind::kNumber, "ставка НДС"},
    {1200, Kind::kMoney, "сумма НДС за предмет расчета"},
    {1203, Kind::kText, "ИНН кассира"},
    {1209, Kind::kNumber, "версия ФФД"},
    {1212, Kind::kNumber, "признак предмета расчета"},
    {1214, Kind::kNumber, "признак способа расчета"},
    {1215, Kind::kMoney, "сумма предоплатой (зачетом аванса)"},
    {1216, Kind::kMoney, "сумма постоплатой (в кредит)"},
    {1217, Kind::kMoney, "сумма встречным предоставлением"},
    {2000, Kind::kText, "код маркировки"},
    {2108, Kind::kNumber, "мера количества предмета расчета"},
};

// A linear search that returns the first match. Unknown tags give nullptr, which Describe prints
// as "реквизит" and Value shows in hex.
const TagName* Find(uint16_t tag) {
  for (const TagName& t : kTags) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

// Reads little-endian by starting from the last byte, so the first byte ends up lowest: {0x66,
// 0x00} gives 102. An empty value gives 0. More than eight bytes would shift the high ones out,
// which is why Value checks for width first.
uint64_t Number(const Bytes& value) {
  uint64_t n = 0;
  for (size_t i = value.size(); i-- > 0;)
    n = (n << 8) | value[i];
  return n;
}

std::string Value(const TagName* t, const Bytes& value) {
  if (t == nullptr) return HexDump(value);
  // A number wider than any the storage writes is shown as it is.
  const bool wide = value.size() > 8;
  switch (t->kind) {
    case Kind::kText:
      // The text is converted from code page 866 to UTF-8 and wrapped in quotes, so leading or
      // trailing blanks stay visible.
      return "\"" + Cp866ToUtf8(ToString(value)) + "\"";
    case Kind::kNumber:
      if (wide) break;
      return Format("%llu", static_cast<unsigned long long>(Number(value)));
    case Kind::kMoney:
      if (wide) break;
      return MoneyText(Number(value));
    case Kind::kTime:
      if (wide) break;
      // The number is read as seconds since the Unix epoch and shown to the minute.
      return FormatDateTime("yyyy-mm-dd hh:nn",
                            FromUnixSeconds(static_cast<int64_t>(Number(value))));
    case Kind::kQuantity: {
      if (value.empty() || wide) break;
      // The first byte is the count of decimal places. Example: {3, 0xE8, 0x03} gives 1000 units,
      // shown as "1.000". {3, 5} gives "5", which is padded to places+1 digits as "0005" and then
      // becomes "0.005".
      uint64_t units = Number(Bytes(value.begin() + 1, value.end()));
      std::string digits = std::to_string(units);
      const size_t places = value[0];
      if (places == 0) return digits;
      if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
      digits.insert(digits.size() - places, ".");
      return digits;
    }
    // Any length other than six bytes is shown in hex.
    case Kind::kBytes:
      // The sign: two zero bytes, then four bytes of the number.
      return value.size() == 6 ? Format("%llu", static_cast<unsigned long long>(
                                                    Number(Bytes(value.begin() + 2, value.end()))))
                               : HexDump(value);
    // Describe handles structures itself before calling Value, so this case only ends in the hex
    // dump below.
    case Kind::kStructure:
      break;
  }
  return HexDump(value);
}

void Describe(const Bytes& tlv, const std::string& indent, std::vector<std::string>& lines) {
  const auto parts = SplitTlvs(tlv);
  // If the bytes at this level do not split, a single line carries them all in hex. Lines already
  // written by an enclosing level are kept.
  if (!parts) {
    lines.push_back(indent + "(the rest does not parse: " + HexDump(tlv) + ")");
    return;
  }
  for (const auto& [tag, whole] : *parts) {
    // whole begins with four header bytes, which are dropped so that only the value is formatted.
    const Bytes value(whole.begin() + 4, whole.end());
    const TagName* t = Find(tag);
    const std::string name = Format("%u %s", tag, t != nullptr ? t->name : "реквизит");
    // A structure such as an item (1059) prints its name with a trailing colon. Its own attributes
    // follow on the next lines, indented two more blanks.
    if (t != nullptr && t->kind == Kind::kStructure) {
      lines.push_back(indent + name + ":");
      Describe(value, indent + "  ", lines);
    } else {
      lines.push_back(indent + name + ": " + Value(t, value));
    }
  }
}

}  // namespace

// Describes the top level with no indent. An empty input parses to no parts and yields no lines,
// unless SplitTlvs refuses it.
std::vector<std::string> DescribeFiscalData(const Bytes& tlv) {
  std::vector<std::string> lines;
  Describe(tlv, "", lines);
  return lines;
}

}  // namespace tessan::emu
