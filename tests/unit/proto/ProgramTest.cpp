// Programming the printer's clock and department names against a scripted
// printer: the clock commands with the computer's time, the table writes
// that skip equal names, and where a refusal stops.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Program.h"
#include "base/Encoding.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/host/Parameters.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::SentCommand;

// Width the scripted field structure reports for a department name, and the length every name is
// padded or cut to.
constexpr size_t kNameWidth = 57;

// The bytes a department row holds for a name: converted to code page 1251, then padded with
// spaces or cut to 57 bytes, so a longer name loses its tail.
Bytes Name(const std::string& utf8) {
  std::string cp = Utf8ToCp1251(utf8);
  cp.resize(kNameWidth, ' ');
  return Bytes(cp.begin(), cp.end());
}

class ProgramTest : public ::testing::Test, protected test::PrinterRig {
 protected:
  // Day 46361 goes out below as 5.12.26; the half day is noon, and adding 7 minutes and 9 seconds
  // gives 12:07:09.
  ProgramTest() : PrinterRig(46361.5 + 1.0 / 24 / 60 * 7 + 1.0 / 24 / 3600 * 9) {  // 12:07:09
    link_.Answer(cmd::k2E_GET_FIELD_STRUCT, {test::FieldStructAnswer(kNameWidth)});
    // Clock and table writes succeed with the plain answer 0, 30 unless a test scripts another.
    for (uint32_t code :
         {cmd::k22_SET_DATE, cmd::k23_CONFIRM_SET_DATE, cmd::k21_SET_TIME, cmd::k1E_SET_TABLE}) {
      link_.Answer(code, {{0, 30}});
    }
    // Table 7 as the printer holds it: row -> name; unknown rows are blank.
    link_.onCommand = [this](uint32_t code, const Bytes& params) -> std::optional<Bytes> {
      if (code != cmd::k1F_GET_TABLE) return std::nullopt;
      // The row is the little-endian pair after the table number, so params 7, 3, 0, 1 ask for row
      // 3.
      const uint16_t row = static_cast<uint16_t>(params[1] | params[2] << 8);
      Bytes answer = {0};
      // The count check keeps operator[] from adding a row that a later read would then see.
      const Bytes value = held_.count(row) != 0 ? held_[row] : Bytes(kNameWidth, 0);
      answer.insert(answer.end(), value.begin(), value.end());
      return answer;
    };
  }

  // Parses the XML, expects no parse error, and clears the sent list so only this run's commands
  // are checked.
  bool Program(const std::string& xml) {
    std::string error;
    const TProgramFR doc(xml, error);
    EXPECT_EQ(error, "");
    link_.sent.clear();
    return ProgramPrinter(printer_, doc.Root(), result_);
  }

  // The names written, by row.
  std::map<uint16_t, Bytes> Written() const {
    std::map<uint16_t, Bytes> out;
    // Only 1E writes count; each must go to table 7, field 1, and a later write to the same row
    // replaces the earlier one in the map.
    for (const SentCommand& c : link_.sent) {
      if (c.code != cmd::k1E_SET_TABLE) continue;
      EXPECT_EQ(c.params[0], 7);
      EXPECT_EQ(c.params[3], 1);
      out[static_cast<uint16_t>(c.params[1] | c.params[2] << 8)] =
          Bytes(c.params.begin() + 4, c.params.end());
    }
    return out;
  }

  // Names the printer holds, by row; rows missing here read as 57 zero bytes.
  std::map<uint16_t, Bytes> held_;
};

// The source is matched in any letter case; the date is sent twice, to set and then confirm it,
// before the time.
TEST_F(ProgramTest, ClockFromTheComputerInAnyLetterCase) {
  const std::vector<SentCommand> clock = {
      {cmd::k22_SET_DATE, {5, 12, 26}},
      {cmd::k23_CONFIRM_SET_DATE, {5, 12, 26}},
      {cmd::k21_SET_TIME, {12, 7, 9}},
  };
  for (const char* source : {"System", "system", "SYSTEM"}) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(
        Program(std::string("<ProgramFR><ProgramDateTime Source=\"") + source + "\"/></ProgramFR>"))
        << result_.FullText();
    EXPECT_EQ(link_.sent, clock);
  }
  // Manual, a missing Source and a missing element all leave the clock alone and send nothing.
  for (const char* xml : {"<ProgramFR><ProgramDateTime Source=\"Manual\"/></ProgramFR>",
                          "<ProgramFR><ProgramDateTime/></ProgramFR>", "<ProgramFR/>"}) {
    SCOPED_TRACE(xml);
    ASSERT_TRUE(Program(xml));
    EXPECT_TRUE(link_.sent.empty());
  }
}

// Row 2 is named twice and the last name, equal to what the printer holds, wins, so like row 3 it
// needs no write; the name for row 16 is cut to the field width.
TEST_F(ProgramTest, DepartmentsTakeTheDefaultAndTheirOwnNamesSkippingEqualOnes) {
  held_[3] = Name("Отдел");
  held_[2] = Name("Молоко");
  ASSERT_TRUE(Program(
      "<ProgramFR><ProgramDepartments DefaultDepartmentName=\"Отдел\">"
      "<Department Number=\"2\" Name=\"Хлеб\"/><Department Number=\"17\" Name=\"Лишний\"/>"
      "<Department Number=\"0\" Name=\"Нулевой\"/>"
      "<Department Number=\"2\" Name=\"Молоко\"/>"
      "<Department Number=\"16\" Name=\"Очень длинное название отдела, которое не поместится в "
      "поле таблицы\"/></ProgramDepartments></ProgramFR>"))
      << result_.FullText();
  const std::map<uint16_t, Bytes> written = Written();
  EXPECT_EQ(written.size(), 14u);  // rows 2 and 3 hold their names already
  EXPECT_EQ(written.count(2), 0u);
  EXPECT_EQ(written.count(3), 0u);
  EXPECT_EQ(written.at(1), Name("Отдел"));
  EXPECT_EQ(written.at(16).size(), kNameWidth);
  EXPECT_EQ(written.at(16),
            Name("Очень длинное название отдела, которое не поместится в поле таблицы"));
  EXPECT_EQ(result_.Code(), 0);
}

// The refusal 7Ch of the date confirmation ends the run with code 200: no time and no department
// write follow.
TEST_F(ProgramTest, FirstRefusalStops) {
  // A refused confirmation leaves every department alone.
  link_.Answer(cmd::k23_CONFIRM_SET_DATE, {{0x7C}});
  EXPECT_FALSE(
      Program("<ProgramFR><ProgramDateTime Source=\"System\"/><ProgramDepartments "
              "DefaultDepartmentName=\"Отдел\"/></ProgramFR>"));
  EXPECT_EQ(result_.Code(), 200);
  EXPECT_NE(result_.Message().find("Ошибка ФР 124 (7Ch)"), std::string::npos);
  EXPECT_EQ(link_.Codes(), (std::vector<uint32_t>{cmd::k22_SET_DATE, cmd::k23_CONFIRM_SET_DATE}));

  // A refused name keeps the ones written before it.
  link_.Answer(cmd::k1E_SET_TABLE, {{0, 30}, {0, 30}, {0x33}});
  EXPECT_FALSE(
      Program("<ProgramFR><ProgramDepartments DefaultDepartmentName=\"Отдел\"/>"
              "</ProgramFR>"));
  // The refused third write is still among those sent; held_ is empty here, so every row differs
  // and none is skipped.
  EXPECT_EQ(Written().size(), 3u);
  // One field-structure query precedes each row's write, the refused one included.
  EXPECT_EQ(link_.Count(cmd::k2E_GET_FIELD_STRUCT), 3);
}

}  // namespace
}  // namespace tessan
