// Fiscal data rendered through the tag catalogue, and the layouts of the
// command table checked against the format language.
#include <gtest/gtest.h>

#include "DecoderTestSupport.h"
#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/FormatCheck.h"
#include "Tessan.drv/decoder/CommandFields.h"
#include "Tessan.drv/decoder/FieldFormat.h"
#include "Tessan.drv/decoder/TlvRendering.h"

namespace tessan::test {
namespace {

TEST(TlvRendering, ValuesByTagType) {
  struct Row {
    const char* data;
    const char* text;
  } rows[] = {
      {"", ""},
      // Text in code page 866, and two TLVs in a row.
      {"F0 03 04 00 92 85 91 92 BC 04 01 00 04",
       "тег 1008 (телефон или электронный адрес покупателя) = ТЕСТ, "
       "тег 1212 (признак предмета расчета) = 4 (УСЛУГА)"},
      // Zero bytes inside a text are named, not written.
      {"F0 03 03 00 92 00 85", "тег 1008 (телефон или электронный адрес покупателя) = Т<NUL>Е"},
      // A structure, rendered recursively.
      {"23 04 0A 00 BE 04 01 00 04 BC 04 01 00 01",
       "тег 1059 (предмет расчета) = {тег 1214 (признак способа расчета) = 4 (ПОЛНЫЙ РАСЧЕТ), "
       "тег 1212 (признак предмета расчета) = 1 (ТОВАР)}"},
      {"39 04 03 00 39 30 00", "тег 1081 (сумма по чеку (БСО электронными)) = 123.45"},
      {"FF 03 03 00 03 E8 03", "тег 1023 (количество предмета расчета) = 1.000"},
      {"F4 03 04 00 94 9B D1 67", "тег 1012 (дата, время) = 12.03.2025 14:35"},
      {"1F 04 01 00 06",
       "тег 1055 (применяемая система налогообложения) = 00000110b (УСН доход/УСН "
       "доход минус расход)"},
      {"B9 04 01 00 04", "тег 1209 (версия ФФД) = 4 ((тег 1209) \"Номер версии ФФД\" 4 - 1.2)"},
      {"0F 27 02 00 01 02", "тег 9999 (\?\?) = ??"},
      // Cut short: the part that is there, then the remark.
      {"F0", " ? too short tag field ?"},
      {"BC 04 01 00 04 F0",
       "тег 1212 (признак предмета расчета) = 4 (УСЛУГА) ? too short tag field ?"},
      {"F0 03 04",
       "тег 1008 (телефон или электронный адрес покупателя) ? too short length field ?"},
      {"F0 03 05 00 41 42",
       "тег 1008 (телефон или электронный адрес покупателя) = AB ? too short value field ?"},
      {"23 04 08 00 BC 04 09 00 01",
       "тег 1059 (предмет расчета) = {тег 1212 (признак предмета расчета) = 1 (ТОВАР) ? too short "
       "value field ?} ? too short value field ?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.data);
    EXPECT_EQ(RenderTlv(H(row.data), false), row.text);
  }
}

TEST(TlvRendering, DeepNestingStaysBounded) {
  // 60 structures inside each other, as deep as a frame can hold.
  std::vector<uint8_t> data;
  for (int level = 0; level < 60; ++level) {
    const int inner = 4 * (59 - level);  // the headers of the structures inside
    for (int b : {0x23, 0x04, inner & 0xFF, inner >> 8})
      data.push_back(static_cast<uint8_t>(b));
  }
  const std::string text = RenderTlv(data, true);
  EXPECT_EQ(text.rfind("тег 1059 (предмет расчета) = {", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 60), std::string(60, '}'));
}

// Every layout of the table parses, has at most one empty count, and uses
// only type codes the decoder renders: a command-specific code must stand
// where its command's rendering expects it.
TEST(CommandTableLayouts, EveryDescribedRowFitsTheFormatLanguage) {
  int described = 0;
  for (const CommandInfo& row : CommandTable()) {
    if (!row.Described()) continue;
    ++described;
    for (const char* format : {row.request, row.answer}) {
      SCOPED_TRACE(std::string(row.name) + ": " + format);
      const auto fields = ParseFormat(format);
      ASSERT_TRUE(fields.has_value());
      int empty = 0;
      for (size_t i = 0; i < fields->size(); ++i) {
        const FormatField& field = (*fields)[i];
        if (!field.length) ++empty;
        if (!IsGeneralFieldType(field.type)) {
          EXPECT_TRUE(HasCommandRendering(FieldPlace{row.code, static_cast<int>(i)}))
              << "field " << i << " of type " << field.type;
        }
      }
      EXPECT_LE(empty, 1);
    }
  }
  EXPECT_EQ(described, 129);
}

// The typed layouts are compared with the rows by a reading of the format of
// their own: it must see the fields the decoder renders, or a layout could
// agree with a row the log shows otherwise.
TEST(CommandTableLayouts, TheLayoutCheckReadsEveryRowAsTheDecoderDoes) {
  for (const CommandInfo& row : CommandTable()) {
    if (!row.Described()) continue;
    for (const std::string_view format : {row.request, row.answer}) {
      SCOPED_TRACE(std::string(row.name) + ": " + std::string(format));
      const auto fields = ParseFormat(format);
      ASSERT_TRUE(fields.has_value());
      size_t pos = 0;
      for (const FormatField& expected : *fields) {
        const format_check::RowField field = format_check::NextRowField(format, pos);
        ASSERT_TRUE(field.valid);
        EXPECT_EQ(field.type, expected.type);
        EXPECT_EQ(field.rest, !expected.length.has_value());
        EXPECT_EQ(field.width, expected.length.value_or(0));
        EXPECT_EQ(field.description, expected.description);
      }
      EXPECT_EQ(pos, format.size());
    }
  }
}

}  // namespace
}  // namespace tessan::test
