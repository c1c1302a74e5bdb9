// The printer model's answers, without framing: byte layouts the driver
// reads at start-up, passwords, tables and the simple device commands.
#include <gtest/gtest.h>

#include "EmuTestSupport.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/PasswordClass.h"

namespace tessan::emu::test {
namespace {

// Table address as 1E and 1F take it: table byte, row in two bytes, field byte.
Bytes TableAddress(uint8_t table, uint16_t row, uint8_t field) {
  Bytes p{table};
  PutLE(p, row, 2);
  p.push_back(field);
  return p;
}

TEST(PrinterModel, DeviceTypeAnswer) {
  Rig rig;
  // FC is sent with no password at all.
  const Bytes a = rig.Execute(Request(0xFC, std::nullopt));
  // The model name is converted to CP1251 because the answer carries those bytes, not UTF-8.
  const std::string name = Utf8ToCp1251("ШТРИХ-М-01Ф");
  Bytes expected{0xFC, 0x00, 0x00, 0x04, 0x01, 0x02, 0xFA, 0x00};
  expected.insert(expected.end(), name.begin(), name.end());
  EXPECT_EQ(a, expected);
}

TEST(PrinterModel, StateAnswerLayout) {
  Rig rig;
  // Mode, shift number and submode are set directly in the state so the answer has known values to
  // show.
  rig.State().SetMode(modes::kShiftOpen, rig.clock.Now());
  rig.State().shift.number = 7;
  rig.State().mechanism.submode = submodes::kAfterActiveNoPaper;
  const Bytes a = rig.Execute(Request(0x11, kAdmin));
  ASSERT_EQ(a.size(), 1u + 51u);  // command byte, then bytes 0..50
  const size_t o = 1;             // answer positions count from the error byte
  EXPECT_EQ(a[o + 0], 0x00);
  EXPECT_EQ(a[o + 1], 30);  // operator of the password
  EXPECT_EQ(std::string(a.begin() + o + 2, a.begin() + o + 4), "C2");
  EXPECT_EQ(Le(a, o + 10, 2), 42u);  // document number
  // Bytes 12..13 mirror the mechanism flags, whatever they hold.
  EXPECT_EQ(Le(a, o + 12, 2), rig.State().mechanism.flags);
  EXPECT_EQ(a[o + 14], modes::kShiftOpen);
  EXPECT_EQ(a[o + 15], submodes::kAfterActiveNoPaper);
  // Virtual clock: 2026-12-05 12:00:00, as day, month, year-2000, h, m, s.
  EXPECT_EQ(Bytes(a.begin() + o + 24, a.begin() + o + 30), (Bytes{5, 12, 26, 12, 0, 0}));
  EXPECT_EQ(Le(a, o + 31, 4), 12345u);  // serial number
  EXPECT_EQ(Le(a, o + 35, 2), 6u);      // last closed shift while 7 is open

  // 1.5 days is 36 hours: day 5 at 12:00 plus 36 hours is day 7 at 00:00.
  rig.State().clockOffsetDays = 1.5;
  const Bytes later = rig.Execute(Request(0x11, kAdmin));
  EXPECT_EQ(Bytes(later.begin() + o + 24, later.begin() + o + 30), (Bytes{7, 12, 26, 0, 0, 0}));
}

TEST(PrinterModel, PasswordNamesTheOperatorOrFailsWith4F) {
  struct Case {
    const char* name;
    Bytes request;
    Bytes answerStart;  // command echo and error code, then the operator when ok
  };
  // Cashiers and administrators give their own row as the operator. An unknown password gets 0x4F.
  // A password cut to two bytes gets 0x01. A command with no password class does not check one.
  const Case cases[] = {
      {"system administrator", Request(0x13, 30), {0x13, 0x00, 30}},
      {"administrator", Request(0x13, 29), {0x13, 0x00, 29}},
      {"cashier 1", Request(0x13, 1), {0x13, 0x00, 1}},
      {"nobody's password", Request(0x13, 31), {0x13, 0x4F}},
      {"password cut short", {0x13, 0x1E, 0x00}, {0x13, 0x01}},
      {"no password class", Request(0xFC, std::nullopt), {0xFC, 0x00}},
      {"two-byte command", Request(0xFF02, 12345), {0xFF, 0x02, 0x4F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const Bytes a = rig.Execute(c.request);
    // Only the start is compared, because the rest of each answer depends on the command.
    ASSERT_GE(a.size(), c.answerStart.size());
    EXPECT_EQ(Bytes(a.begin(), a.begin() + static_cast<long>(c.answerStart.size())), c.answerStart);
  }
}

TEST(PrinterModel, CashierHoldingTheAdministratorsPassword) {
  // The driver's start-up check relies on this: a cashier holding the
  // administrator's password is reported instead of operator 30 (the lowest
  // row wins), until the driver gives that cashier another password.
  Rig rig;
  ASSERT_EQ(rig.emu.Control("set cashier-with-admin-password 3"), "ok\n");
  // Byte 2 of the 0x11 answer is the operator, and row 3 is found before row 30.
  EXPECT_EQ(rig.Execute(Request(0x11, kAdmin))[2], 3);
  EXPECT_EQ(rig.emu.Control("get cashier-with-admin-password"), "3\nok\n");

  // The driver's table write: field size from 2E, then the 4-byte value.
  const Bytes field = rig.Execute(Request(0x2E, kAdmin, {2, 1}));
  ASSERT_EQ(field[1 + 42], 4);
  // Table 2, row 3 in two bytes, field 1.
  Bytes write{2, 3, 0, 1};
  // Gives cashier 3 a password one above the administrator's. The setting then reads 0, so it is
  // worked out from the table and not stored apart from it.
  PutLE(write, kAdmin + 1, field[1 + 42]);
  ASSERT_EQ(rig.Execute(Request(0x1E, kAdmin, write)), (Bytes{0x1E, 0x00}));
  EXPECT_EQ(rig.Execute(Request(0x11, kAdmin))[2], 30);
  EXPECT_EQ(rig.emu.Control("get cashier-with-admin-password"), "0\nok\n");

  ASSERT_EQ(rig.emu.Control("set cashier-with-admin-password 5"), "ok\n");
  ASSERT_EQ(rig.emu.Control("set cashier-with-admin-password 0"), "ok\n");
  // Turning the setting on for row 5 and then off must restore that row's own value, which reads
  // 5.
  EXPECT_EQ(rig.State().tables.Number(2, 5, 1), 5u) << "its factory password again";
  EXPECT_EQ(rig.Execute(Request(0x11, kAdmin))[2], 30);
}

// Unknown commands answer 0x37 after a one- or two-byte echo, with or without a password class.
TEST(PrinterModel, UnknownCommandsGet37) {
  const struct {
    Bytes request;
    Bytes answer;
  } cases[] = {
      {Request(0xF7, std::nullopt, {0x01}), {0xF7, 0x37}},
      {Request(0x30, kAdmin), {0x30, 0x37}},
      {Request(0xFF99, kAdmin), {0xFF, 0x99, 0x37}},
  };
  for (const auto& c : cases) {
    Rig rig;
    EXPECT_EQ(rig.Execute(c.request), c.answer);
  }
}

TEST(PasswordClasses, MatchTheDriversTable) {
  const struct {
    uint16_t code;
    PasswordClass kind;
  } cases[] = {
      {0x11, PasswordClass::kOperator}, {0x1F, PasswordClass::kOperator},
      {0x88, PasswordClass::kOperator}, {0xFF01, PasswordClass::kOperator},
      {0x30, PasswordClass::kOperator},  // unlisted: the password is sent anyway
      {0x64, PasswordClass::kZero},     {0x69, PasswordClass::kZero},
      {0xCD, PasswordClass::kZero},     {0xD3, PasswordClass::kZero},
      {0xE8, PasswordClass::kZero},     {0x16, PasswordClass::kNone},
      {0x61, PasswordClass::kNone},     {0x6B, PasswordClass::kNone},
      {0xF7, PasswordClass::kNone},     {0xFC, PasswordClass::kNone},
      {0xFE, PasswordClass::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PasswordClassOf(c.code), c.kind) << std::hex << c.code;
}

TEST(SettingsTables, ReadsTheDriverDependsOn) {
  const struct {
    const char* name;
    uint8_t table;
    uint16_t row;
    uint8_t field;
    Bytes answer;  // after the command byte
  } cases[] = {
      {"FFD version 1.2", 17, 1, 17, {0x00, 0x04}},
      {"auto zeroing of cash", 1, 1, 2, {0x00, 0x01}},
      {"default font", 8, 1, 23, {0x00, 0x01}},
      {"taxation system", 18, 1, 5, {0x00, 0x01}},
      {"password of operator 30", 2, 30, 1, {0x00, 30, 0, 0, 0}},
      {"tax rate of row 1", 6, 1, 1, {0x00, 0x98, 0x08}},
      {"no such table", 99, 1, 1, {0x5D}},
      {"row past the end", 2, 31, 1, {0x33}},
      {"row 0", 2, 0, 1, {0x33}},
      {"field past the end", 2, 1, 3, {0x33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The answer after the command byte is the error byte, then the field value in its own size.
    const Bytes a = rig.Execute(Request(0x1F, kAdmin, TableAddress(c.table, c.row, c.field)));
    EXPECT_EQ(Bytes(a.begin() + 1, a.end()), c.answer);
  }
}

// A number field adds a minimum and a maximum, each in the field's size. Table 2 field 1, size 4,
// therefore answers 1 + 43 + 8 = 52 bytes, while a text field answers 44.
TEST(SettingsTables, StructureAnswersOfTheTablesTheDriverWrites) {
  // 2E: byte 41 the type, byte 42 the size the driver cuts or pads to.
  const struct {
    uint8_t table, field;
    FieldType type;
    uint8_t size;
  } fields[] = {
      {1, 2, FieldType::kNumber, 1},   {2, 1, FieldType::kNumber, 4},
      {2, 2, FieldType::kText, 21},    {7, 1, FieldType::kText, 64},
      {8, 23, FieldType::kNumber, 1},  {17, 7, FieldType::kNumber, 1},
      {17, 17, FieldType::kNumber, 1}, {17, 41, FieldType::kNumber, 1},
      {17, 71, FieldType::kNumber, 1}, {18, 5, FieldType::kNumber, 1},
  };
  Rig rig;
  for (const auto& f : fields) {
    SCOPED_TRACE(Format("table %d field %d", f.table, f.field));
    const Bytes a = rig.Execute(Request(0x2E, kAdmin, {f.table, f.field}));
    const size_t limits = f.type == FieldType::kNumber ? 2u * f.size : 0u;
    ASSERT_EQ(a.size(), 1u + 43u + limits);  // name 40, type, size, then min and max
    EXPECT_EQ(a[1 + 41], static_cast<uint8_t>(f.type));
    EXPECT_EQ(a[1 + 42], f.size);
  }
  // Table 2 has no field 3, so 0x33. Table 3 does not exist, so 0x5D.
  EXPECT_EQ(rig.Execute(Request(0x2E, kAdmin, {2, 3})), (Bytes{0x2E, 0x33}));
  EXPECT_EQ(rig.Execute(Request(0x2E, kAdmin, {3, 1})), (Bytes{0x2E, 0x5D}));

  // 2D: bytes 41-42 the rows, 43 the fields.
  const struct {
    uint8_t table;
    uint16_t rows;
    uint8_t fields;
  } tables[] = {{1, 1, 4},  {2, 30, 2},  {6, 10, 2}, {7, 16, 1},
                {8, 1, 23}, {17, 1, 71}, {18, 1, 12}};
  // Rows come from bytes 41..42 and the field count from byte 43, after the error byte.
  for (const auto& t : tables) {
    SCOPED_TRACE(Format("table %d", t.table));
    const Bytes a = rig.Execute(Request(0x2D, kAdmin, {t.table}));
    ASSERT_EQ(a.size(), 1u + 44u);
    EXPECT_EQ(Le(a, 1 + 41, 2), t.rows);
    EXPECT_EQ(a[1 + 43], t.fields);
  }
  EXPECT_EQ(rig.Execute(Request(0x2D, kAdmin, {3})), (Bytes{0x2D, 0x5D}));
}

TEST(SettingsTables, TaxRatesAsEachFirmwareHasThem) {
  const struct {
    const char* firmware;
    std::vector<uint64_t> rates;  // table 6 field 1, rows 1..N
  } cases[] = {
      {"all", {2200, 1000, 0, 0, 2200, 1000, 500, 700, 500, 700}},
      {"no-5-7", {2200, 1000, 0, 0, 2200, 1000}},
      {"no-22", {2000, 1000, 0, 0, 2000, 1000, 500, 700, 500, 700}},
      {"old", {2000, 1000, 0, 0, 2000, 1000}},
  };
  // Switching from "all" with 10 rows to a set with 6 must shrink the table, or rows 7..10 would
  // still be readable.
  Rig rig;  // one printer switched between firmwares: no rows left over
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    ASSERT_EQ(rig.emu.Control(std::string("set vat-rates ") + c.firmware), "ok\n");
    // Read as the driver reads it: the row count from 2D, then each row.
    const Bytes structure = rig.Execute(Request(0x2D, kAdmin, {6}));
    const auto rows = static_cast<uint16_t>(Le(structure, 1 + 41, 2));
    std::vector<uint64_t> rates;
    for (uint16_t row = 1; row <= rows; ++row) {
      const Bytes a = rig.Execute(Request(0x1F, kAdmin, TableAddress(6, row, 1)));
      // Answer: echo, error, two value bytes. 0x0898 = 2200 is row 1 under "all".
      ASSERT_EQ(a.size(), 4u);
      rates.push_back(Le(a, 2, 2));
    }
    EXPECT_EQ(rates, c.rates);
    // The row just past the count from 2D is refused, so 2D and 1F agree.
    EXPECT_EQ(rig.Execute(Request(0x1F, kAdmin, TableAddress(6, rows + 1, 1))),
              (Bytes{0x1F, 0x33}));
    EXPECT_EQ(rig.emu.Control("get vat-rates"), std::string(c.firmware) + "\nok\n");
  }
}

TEST(SettingsTables, WriteThenReadBackAndRefusals) {
  Rig rig;
  Bytes write = TableAddress(2, 3, 1);
  // Operator row 3 password 31, written as four bytes to match the field size.
  PutLE(write, 31, 4);
  EXPECT_EQ(rig.Execute(Request(0x1E, kAdmin, write)), (Bytes{0x1E, 0x00}));
  EXPECT_EQ(rig.Execute(Request(0x1F, kAdmin, TableAddress(2, 3, 1))),
            (Bytes{0x1F, 0x00, 31, 0, 0, 0}));
  // Text shorter than the field is padded with zero bytes.
  Bytes name = TableAddress(2, 3, 2);
  name.push_back('A');
  EXPECT_EQ(rig.Execute(Request(0x1E, kAdmin, name))[1], 0x00);
  // A one-byte text is stored padded with zeros to the field's 21 bytes, and Text reads it back
  // without the padding.
  EXPECT_EQ(rig.State().tables.Read(2, 3, 2)->size(), 21u);
  EXPECT_EQ(rig.State().tables.Text(2, 3, 2), "A");

  const struct {
    const char* name;
    Bytes params;
    uint8_t error;
  } refusals[] = {
      {"above the maximum",
       [] {
         // Table 17 field 17 holds 4, as the read tests show, and 5 is above its maximum.
         Bytes b = TableAddress(17, 1, 17);
         b.push_back(5);
         return b;
       }(),
       0x33},
      {"longer than the field",
       [] {
         // Two value bytes for a one-byte field.
         Bytes b = TableAddress(17, 1, 17);
         b.insert(b.end(), {1, 1});
         return b;
       }(),
       0x33},
      {"read-only field",
       [] {
         Bytes b = TableAddress(18, 1, 1);
         b.push_back('1');
         return b;
       }(),
       0x7A},
      {"no such table",
       [] {
         Bytes b = TableAddress(40, 1, 1);
         b.push_back(1);
         return b;
       }(),
       0x5D},
      {"address cut short", {17, 1}, 0x01},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rig.Execute(Request(0x1E, kAdmin, r.params)), (Bytes{0x1E, r.error}));
  }
  // After four refused writes, the field still holds the value it started with.
  EXPECT_EQ(rig.State().tables.Number(17, 1, 17), 4u) << "refused writes change nothing";
}

TEST(PrinterModel, FontParameters) {
  const struct {
    uint8_t font;
    Bytes answer;
  } cases[] = {
      {1, {0x26, 0x00, 0x40, 0x02, 12, 24, 9}},  // 576 / 12 = 48 characters
      {2, {0x26, 0x00, 0x40, 0x02, 24, 48, 9}},  // 24 characters
      {9, {0x26, 0x00, 0x40, 0x02, 18, 36, 9}}, {0, {0x26, 0x33}}, {10, {0x26, 0x33}},
  };
  for (const auto& c : cases) {
    Rig rig;
    // Font numbers 0 and 10 are refused with 0x33.
    EXPECT_EQ(rig.Execute(Request(0x26, kAdmin, {c.font})), c.answer) << int(c.font);
  }
}

TEST(PrinterModel, DrawerAndBeep) {
  Rig rig;
  EXPECT_EQ(rig.Execute(Request(0x13, kAdmin)), (Bytes{0x13, 0x00, 30}));
  // Drawer number 2 is refused with 0x33 and leaves the drawer flag clear. Drawer 1 answers with
  // operator 30 and sets the flag.
  EXPECT_EQ(rig.Execute(Request(0x28, kAdmin, {2})), (Bytes{0x28, 0x33}));
  EXPECT_EQ(rig.State().mechanism.flags & flags::kDrawerOpen, 0);
  EXPECT_EQ(rig.Execute(Request(0x28, kAdmin, {1})), (Bytes{0x28, 0x00, 30}));
  EXPECT_NE(rig.State().mechanism.flags & flags::kDrawerOpen, 0);
}

TEST(PrinterModel, FiscalStorageAnswers) {
  Rig rig;
  // The open shift and open document are set in the state and come back at bytes 4 and 2.
  rig.State().shift.open = true;
  rig.State().fn.openDocument = 2;
  const Bytes status = rig.Execute(Request(0xFF01, kAdmin));
  ASSERT_EQ(status.size(), 2u + 31u);  // FF 01, then bytes 0..30
  const size_t o = 2;
  EXPECT_EQ(status[o + 1], 0x03);  // life phase
  EXPECT_EQ(status[o + 2], 2);     // open document
  EXPECT_EQ(status[o + 4], 1);     // shift open
  EXPECT_EQ(Bytes(status.begin() + o + 6, status.begin() + o + 11), (Bytes{26, 12, 5, 12, 0}));
  // Bytes 11..26 hold a 16-character number as text, and bytes 27..30 the last document number,
  // 100.
  EXPECT_EQ(std::string(status.begin() + o + 11, status.begin() + o + 27), "9999078900012345");
  EXPECT_EQ(Le(status, o + 27, 4), 100u);

  // Byte 1 after the error byte carries 27, the expiry year minus 2000. The other bytes are
  // compared as they are.
  EXPECT_EQ(rig.Execute(Request(0xFF03, kAdmin)), (Bytes{0xFF, 0x03, 0x00, 27, 6, 30, 29, 1}));
  EXPECT_EQ(rig.Execute(Request(0xFF40, kAdmin)), (Bytes{0xFF, 0x40, 0x00, 1, 5, 0, 0, 0}));
}

}  // namespace
}  // namespace tessan::emu::test
