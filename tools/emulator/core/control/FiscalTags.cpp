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
enum class Kind { kText, kNumber, kMoney, kTime, kQuantity, kStructure, kBytes };

struct TagName {
  uint16_t tag;
  const char* name;
  Kind kind;
};

// The attributes the printer puts into its documents or is sent by the host.
constexpr TagName kTags[] = {
    {1008, "телефон или электронный адрес покупателя", Kind::kText},
    {1012, "дата, время", Kind::kTime},
    {1018, "ИНН пользователя", Kind::kText},
    {1020, "сумма расчета", Kind::kMoney},
    {1021, "кассир", Kind::kText},
    {1023, "количество предмета расчета", Kind::kQuantity},
    {1030, "наименование предмета расчета", Kind::kText},
    {1031, "сумма наличными", Kind::kMoney},
    {1037, "регистрационный номер ККТ", Kind::kText},
    {1038, "номер смены", Kind::kNumber},
    {1040, "номер ФД", Kind::kNumber},
    {1041, "номер ФН", Kind::kText},
    {1042, "номер чека за смену", Kind::kNumber},
    {1043, "стоимость предмета расчета", Kind::kMoney},
    {1048, "наименование пользователя", Kind::kText},
    {1054, "признак расчета", Kind::kNumber},
    {1055, "система налогообложения", Kind::kNumber},
    {1059, "предмет расчета", Kind::kStructure},
    {1062, "системы налогообложения", Kind::kNumber},
    {1077, "ФП документа", Kind::kBytes},
    {1079, "цена за единицу", Kind::kMoney},
    {1081, "сумма безналичными", Kind::kMoney},
    {1102, "сумма НДС по ставке 22%", Kind::kMoney},
    {1103, "сумма НДС по ставке 10%", Kind::kMoney},
    {1104, "сумма расчета по ставке 0%", Kind::kMoney},
    {1105, "сумма расчета без НДС", Kind::kMoney},
    {1106, "сумма НДС по ставке 22/122", Kind::kMoney},
    {1107, "сумма НДС по ставке 10/110", Kind::kMoney},
    {1118, "количество кассовых чеков за смену", Kind::kNumber},
    {1173, "тип коррекции", Kind::kNumber},
    {1174, "основание для коррекции", Kind::kStructure},
    {1177, "описание коррекции", Kind::kText},
    {1178, "дата документа основания для коррекции", Kind::kTime},
    {1179, "номер документа основания для коррекции", Kind::kText},
    {1199, "ставка НДС", Kind::kNumber},
    {1200, "сумма НДС за предмет расчета", Kind::kMoney},
    {1203, "ИНН кассира", Kind::kText},
    {1209, "версия ФФД", Kind::kNumber},
    {1212, "признак предмета расчета", Kind::kNumber},
    {1214, "признак способа расчета", Kind::kNumber},
    {1215, "сумма предоплатой (зачетом аванса)", Kind::kMoney},
    {1216, "сумма постоплатой (в кредит)", Kind::kMoney},
    {1217, "сумма встречным предоставлением", Kind::kMoney},
    {2000, "код маркировки", Kind::kText},
    {2108, "мера количества предмета расчета", Kind::kNumber},
};

const TagName* Find(uint16_t tag) {
  for (const TagName& t : kTags) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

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
      return "\"" + Cp866ToUtf8(ToString(value)) + "\"";
    case Kind::kNumber:
      if (wide) break;
      return Format("%llu", static_cast<unsigned long long>(Number(value)));
    case Kind::kMoney:
      if (wide) break;
      return MoneyText(Number(value));
    case Kind::kTime:
      if (wide) break;
      return FormatDateTime("yyyy-mm-dd hh:nn",
                            FromUnixSeconds(static_cast<int64_t>(Number(value))));
    case Kind::kQuantity: {
      if (value.empty() || wide) break;
      uint64_t units = Number(Bytes(value.begin() + 1, value.end()));
      std::string digits = std::to_string(units);
      const size_t places = value[0];
      if (places == 0) return digits;
      if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
      digits.insert(digits.size() - places, ".");
      return digits;
    }
    case Kind::kBytes:
      // The sign: two zero bytes, then four bytes of the number.
      return value.size() == 6 ? Format("%llu", static_cast<unsigned long long>(
                                                    Number(Bytes(value.begin() + 2, value.end()))))
                               : HexDump(value);
    case Kind::kStructure:
      break;
  }
  return HexDump(value);
}

void Describe(const Bytes& tlv, const std::string& indent, std::vector<std::string>& lines) {
  const auto parts = SplitTlvs(tlv);
  if (!parts) {
    lines.push_back(indent + "(the rest does not parse: " + HexDump(tlv) + ")");
    return;
  }
  for (const auto& [tag, whole] : *parts) {
    const Bytes value(whole.begin() + 4, whole.end());
    const TagName* t = Find(tag);
    const std::string name = Format("%u %s", tag, t != nullptr ? t->name : "реквизит");
    if (t != nullptr && t->kind == Kind::kStructure) {
      lines.push_back(indent + name + ":");
      Describe(value, indent + "  ", lines);
    } else {
      lines.push_back(indent + name + ": " + Value(t, value));
    }
  }
}

}  // namespace

std::vector<std::string> DescribeFiscalData(const Bytes& tlv) {
  std::vector<std::string> lines;
  Describe(tlv, "", lines);
  return lines;
}

}  // namespace tessan::emu
