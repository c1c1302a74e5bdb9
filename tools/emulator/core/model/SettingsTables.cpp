/*
 * Defines the layout of the printer's settings tables and stores their values. FactoryTables gives
 * each table's rows and its fields' number, name, type, size, range and read-only flag. Values
 * live in values_ as raw bytes keyed by table, row and field. A cell never written reads as zeros
 * of its field's size. Write applies every check the host is held to. SetNumber and SetText encode
 * a value and force the write past read-only flags and ranges; the constructor uses them to lay
 * down the factory values.
 */
#include "core/model/SettingsTables.h"

#include <algorithm>

#include "base/Encoding.h"
#include "base/Text.h"

namespace tessan::emu {
namespace {

FieldDef Num(uint8_t number, std::string name, uint8_t size, uint64_t min, uint64_t max,
             bool readOnly = false) {
  // A number field carries its allowed range, which Write checks only on writes that are not
  // forced.
  return FieldDef{number, std::move(name), FieldType::kNumber, size, min, max, readOnly};
}

FieldDef Txt(uint8_t number, std::string name, uint8_t size, bool readOnly = false) {
  // A text field gets a zero range, since Write checks ranges on number fields only.
  return FieldDef{number, std::move(name), FieldType::kText, size, 0, 0, readOnly};
}

// A table whose fields 1..count are one-byte numbers except the ones given.
TableDef WithFillers(uint8_t number, std::string name, uint16_t rows, uint8_t count,
                     std::vector<FieldDef> named) {
  TableDef t{number, std::move(name), rows, {}};
  // Field looks a field up by its position, so fields are built in number order 1..count. A named
  // field numbered above count is dropped, and of two named fields with one number the first wins.
  for (uint8_t f = 1; f <= count; ++f) {
    auto it =
        std::find_if(named.begin(), named.end(), [f](const FieldDef& d) { return d.number == f; });
    t.fields.push_back(it != named.end() ? *it : Num(f, Format("Параметр %d", f), 1, 0, 255));
  }
  return t;
}

std::vector<TableDef> FactoryTables() {
  using namespace tables;
  std::vector<TableDef> t;
  t.push_back(WithFillers(kTypeAndMode, "Тип и режим кассы", 1, 4,
                          {Num(1, "Номер кассы в магазине", 1, 1, 99),
                           Num(2, "Автоматическое обнуление денежной наличности", 1, 0, 1),
                           Num(3, "Звуковой сигнал", 1, 0, 1), Num(4, "Отрезка чека", 1, 0, 2)}));
  // A table given directly is also indexed by position: its k-th entry answers field k, whatever
  // number that entry holds.
  t.push_back(
      TableDef{kOperators,
               "Пароли кассиров и администраторов",
               kOperatorCount,
               {Num(kOperatorPassword, "Пароль", 4, 0, 99999999), Txt(kOperatorName, "Имя", 21)}});
  t.push_back(
      TableDef{kTaxRates,
               "Налоговые ставки",
               10,
               {Num(1, "Налоговая ставка", 2, 0, 9999), Txt(2, "Наименование налога", 60)}});
  t.push_back(
      TableDef{kDepartments, "Наименование отделов", 16, {Txt(1, "Наименование отдела", 64)}});
  // The default font field is this table's last field, because count equals its number.
  t.push_back(WithFillers(kFonts, "Настройка шрифтов", 1, kDefaultFontField,
                          {Num(kDefaultFontField, "Номер шрифта по умолчанию", 1, 1, 9)}));
  t.push_back(WithFillers(kRegional, "Региональные настройки", 1, 71,
                          {Num(7, "Не печатать документ", 1, 0, 1),
                           Num(kFfdVersionField, "Формат фискальных данных", 1, 0, 4)}));
  // Fields 1-3 and 6 are read-only to the host; the constructor still fills them because its
  // writes are forced.
  t.push_back(
      TableDef{kFiscalStorage,
               "Fiscal storage",
               1,
               {Txt(1, "Заводской номер ККТ", 20, true), Txt(2, "ИНН", 12, true),
                Txt(3, "РНМ", 20, true), Txt(kUserField, "Пользователь", 64),
                Num(kTaxationSystemField, "Система налогообложения", 1, 0, 63),
                Num(6, "Режим работы", 1, 0, 255, true), Txt(kAddressField, "Адрес расчетов", 64),
                Txt(kPlaceField, "Место расчетов", 64),
                Txt(kSenderEmailField, "Адрес электронной почты отправителя чека", 64),
                Txt(kOfdNameField, "Наименование ОФД", 64), Txt(kOfdInnField, "ИНН ОФД", 12),
                Txt(kOfdSiteField, "Адрес сайта ОФД", 64)}});
  return t;
}

}  // namespace

SettingsTables::SettingsTables() : tables_(FactoryTables()) {
  using namespace tables;
  // A Set call whose row or field is outside the layout stores nothing and reports nothing.
  SetNumber(kTypeAndMode, 1, 1, 1);
  SetNumber(kTypeAndMode, 1, 2, 1);
  SetNumber(kTypeAndMode, 1, 3, 1);
  SetNumber(kTypeAndMode, 1, 4, 1);
  // Factory passwords equal the operator numbers: cashiers 1..28, the
  // administrator 29 and the system administrator 30.
  for (int op = 1; op <= kOperatorCount; ++op) {
    SetNumber(kOperators, static_cast<uint16_t>(op), kOperatorPassword, static_cast<uint64_t>(op));
    std::string name = op == 30   ? "СИС.АДМИН"
                       : op == 29 ? "АДМИНИСТРАТОР"
                                  : Format("КАССИР %d", op);
    SetText(kOperators, static_cast<uint16_t>(op), kOperatorName, name);
  }
  // Fills every rate row and sizes the tax table to the rates chosen.
  SetTaxRates(TaxRates::kAll);
  for (uint16_t d = 1; d <= 16; ++d)
    SetText(kDepartments, d, 1, Format("ОТДЕЛ %u", d));
  for (uint8_t f = 1; f < kDefaultFontField; ++f)
    SetNumber(kFonts, 1, f, 1);
  SetNumber(kFonts, 1, kDefaultFontField, 1);
  SetNumber(kRegional, 1, kFfdVersionField, 4);  // FFD 1.2
  SetText(kFiscalStorage, 1, 1, "0000000000012345");
  SetText(kFiscalStorage, 1, 2, "7701234567");
  SetText(kFiscalStorage, 1, 3, "0000000001012345");
  // The registration's details that every fiscal document prints.
  SetText(kFiscalStorage, 1, kUserField, "ООО \"ТЕССАН-ТЕСТ\"");
  SetText(kFiscalStorage, 1, kAddressField, "г. Москва, ул. Тестовая, 1");
  SetText(kFiscalStorage, 1, kPlaceField, "ВИРТУАЛЬНЫЙ МАГАЗИН");
  SetText(kFiscalStorage, 1, kSenderEmailField, "kassa@example.org");
  // The operator the storage hands its documents to, as receipts name it.
  SetText(kFiscalStorage, 1, kOfdNameField, "ООО \"ТЕСТОВЫЙ ОФД\"");
  SetText(kFiscalStorage, 1, kOfdInnField, "7720000014");
  SetText(kFiscalStorage, 1, kOfdSiteField, "ofd.example.org");
  SetNumber(kFiscalStorage, 1, kTaxationSystemField, 1);  // ОСН
}

void SettingsTables::SetTaxRates(TaxRates rates) {
  struct Rate {
    uint64_t hundredths;
    const char* name;
  };
  // Rates are in hundredths of a percent, so 2200 is 22%. kAll has 22% and also 5% and 7%;
  // kNo5And7 keeps 22%; kNo22 keeps 5% and 7% and falls back to 20%.
  const bool has22 = rates == TaxRates::kAll || rates == TaxRates::kNo5And7;
  const bool has5And7 = rates == TaxRates::kAll || rates == TaxRates::kNo22;
  const uint64_t basic = has22 ? 2200 : 2000;
  std::vector<Rate> rows = {{basic, has22 ? "НДС 22%" : "НДС 20%"},
                            {1000, "НДС 10%"},
                            {0, "НДС 0%"},
                            {0, "БЕЗ НДС"},
                            {basic, has22 ? "НДС 22/122" : "НДС 20/120"},
                            {1000, "НДС 10/110"}};
  // With 5% and 7% the table has 10 rows, otherwise 6.
  if (has5And7) {
    rows.insert(rows.end(),
                {{500, "НДС 5%"}, {700, "НДС 7%"}, {500, "НДС 5/105"}, {700, "НДС 7/107"}});
  }
  for (TableDef& t : tables_) {
    // Shrinking to 6 rows makes rows 7-10 invalid for Read and Write. Their old bytes stay in
    // values_, but they are rewritten before those rows become valid again.
    if (t.number == tables::kTaxRates) t.rows = static_cast<uint16_t>(rows.size());
  }
  for (size_t row = 1; row <= rows.size(); ++row) {
    SetNumber(tables::kTaxRates, static_cast<uint16_t>(row), 1, rows[row - 1].hundredths);
    SetText(tables::kTaxRates, static_cast<uint16_t>(row), 2, rows[row - 1].name);
  }
  taxRates_ = rates;
}

const TableDef* SettingsTables::Table(uint8_t table) const {
  for (const TableDef& t : tables_) {
    // The first table with that number wins; an unknown number gives null.
    if (t.number == table) return &t;
  }
  return nullptr;
}

const FieldDef* SettingsTables::Field(uint8_t table, uint8_t field) const {
  const TableDef* t = Table(table);
  // Field 0 and any field above the table's count give null.
  if (t == nullptr || field == 0 || field > t->fields.size()) return nullptr;
  return &t->fields[field - 1];
}

bool SettingsTables::Valid(uint8_t table, uint16_t row, uint8_t field) const {
  const TableDef* t = Table(table);
  return t != nullptr && row >= 1 && row <= t->rows && Field(table, field) != nullptr;
}

std::optional<Bytes> SettingsTables::Read(uint8_t table, uint16_t row, uint8_t field) const {
  if (!Valid(table, row, field)) return std::nullopt;
  auto it = values_.find({table, row, field});
  if (it != values_.end()) return it->second;
  // A field never written reads as zeros of its size: 0 for a number, empty for a text.
  return Bytes(Field(table, field)->size, 0);
}

uint8_t SettingsTables::Write(uint8_t table, uint16_t row, uint8_t field, const Bytes& value,
                              bool force) {
  // An unknown table gets its own error, ahead of the general check on row and field.
  if (Table(table) == nullptr) return errors::kTableNotDefined;
  if (!Valid(table, row, field)) return errors::kBadParameters;
  const FieldDef& def = *Field(table, field);
  if (def.readOnly && !force) return errors::kFieldReadOnly;
  if (value.size() > def.size) return errors::kBadParameters;
  Bytes stored = value;
  // A shorter value is padded with zeros at its end. For a little-endian number this keeps the
  // value: {0x10} written into a 2-byte field is stored as 10 00, still 16.
  stored.resize(def.size, 0);
  if (def.type == FieldType::kNumber) {
    ByteReader r(stored);
    const uint64_t n = r.Le(def.size);
    // A forced write skips this range check.
    if (!force && (n < def.min || n > def.max)) return errors::kBadParameters;
  }
  values_[{table, row, field}] = std::move(stored);
  return 0;
}

uint64_t SettingsTables::Number(uint8_t table, uint16_t row, uint8_t field) const {
  auto v = Read(table, row, field);
  // An invalid cell reads as 0, which cannot be told apart from a stored zero.
  if (!v) return 0;
  ByteReader r(*v);
  return r.Le(static_cast<int>(v->size()));
}

std::string SettingsTables::Text(uint8_t table, uint16_t row, uint8_t field) const {
  auto v = Read(table, row, field);
  if (!v) return {};
  std::string s = ToString(*v);
  // Text ends at the first zero byte, so a padded field yields only the part that was written.
  s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
  return Cp1251ToUtf8(s);
}

void SettingsTables::SetNumber(uint8_t table, uint16_t row, uint8_t field, uint64_t value) {
  const FieldDef* def = Field(table, field);
  // The setters return nothing: an unknown field is ignored here, and a failed Write below goes
  // unreported.
  if (def == nullptr) return;
  Bytes b;
  PutLE(b, value, def->size);
  Write(table, row, field, b, true);
}

void SettingsTables::SetText(uint8_t table, uint16_t row, uint8_t field, const std::string& utf8) {
  const FieldDef* def = Field(table, field);
  if (def == nullptr) return;
  Bytes b;
  // The text is converted to CP1251 and fitted to the field's size before the forced write.
  PutFixed(b, Utf8ToCp1251(utf8), def->size);
  Write(table, row, field, b, true);
}

}  // namespace tessan::emu
