// Reading, writing and describing the settings tables.
#include "base/Encoding.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

constexpr size_t kNameWidth = 40;  // table and field names travel as 40 bytes

uint8_t CheckTable(const SettingsTables& t, uint8_t table) {
  return t.Table(table) == nullptr ? errors::kTableNotDefined : errors::kOk;
}

}  // namespace

// 1E: table (byte), row (word), field (byte), value.
void SetTable(CommandCall& c) {
  const uint8_t table = c.params.U8();
  const uint16_t row = c.params.U16();
  const uint8_t field = c.params.U8();
  const Bytes value = c.params.Rest();
  if (c.BadFormat()) return;
  if (const uint8_t err = c.state.tables.Write(table, row, field, value)) c.Fail(err);
}

// 1F: table (byte), row (word), field (byte) -> the field's value.
void GetTable(CommandCall& c) {
  const uint8_t table = c.params.U8();
  const uint16_t row = c.params.U16();
  const uint8_t field = c.params.U8();
  if (c.BadFormat()) return;
  if (const uint8_t err = CheckTable(c.state.tables, table)) return c.Fail(err);
  auto value = c.state.tables.Read(table, row, field);
  if (!value) return c.Fail(errors::kBadParameters);
  c.data = *value;
}

// 2D: table (byte) -> name (40), rows (word), fields (byte).
void GetTableStruct(CommandCall& c) {
  const uint8_t table = c.params.U8();
  if (c.BadFormat()) return;
  const TableDef* t = c.state.tables.Table(table);
  if (t == nullptr) return c.Fail(errors::kTableNotDefined);
  PutFixed(c.data, Utf8ToCp1251(t->name), kNameWidth);
  PutLE(c.data, t->rows, 2);
  c.data.push_back(static_cast<uint8_t>(t->fields.size()));
}

// 2E: table (byte), field (byte) -> name (40), type, size, and for numbers
// the minimum and maximum in the field's width.
void GetFieldStruct(CommandCall& c) {
  const uint8_t table = c.params.U8();
  const uint8_t field = c.params.U8();
  if (c.BadFormat()) return;
  if (const uint8_t err = CheckTable(c.state.tables, table)) return c.Fail(err);
  const FieldDef* f = c.state.tables.Field(table, field);
  if (f == nullptr) return c.Fail(errors::kBadParameters);
  PutFixed(c.data, Utf8ToCp1251(f->name), kNameWidth);
  c.data.push_back(static_cast<uint8_t>(f->type));
  c.data.push_back(f->size);
  if (f->type == FieldType::kNumber) {
    PutLE(c.data, f->min, f->size);
    PutLE(c.data, f->max, f->size);
  }
}

}  // namespace tessan::emu
