// The format language on its own: the walk over a layout, its error texts,
// the field renderings by type code and by command, and the short names.
#include <gtest/gtest.h>

#include "DecoderTestSupport.h"
#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/decoder/CommandFields.h"
#include "Tessan.drv/decoder/FieldFormat.h"
#include "Tessan.drv/decoder/FieldValues.h"

namespace tessan::test {
namespace {

// Turns the spaced hex into bytes and applies the layout. Verbose is off unless asked for, and 0
// is passed as the last argument.
std::string Apply(const char* format, const char* hex, bool verbose = false) {
  const std::vector<uint8_t> data = H(hex);
  return ApplyFormat(format, data, verbose, 0);
}

// A layout is a run of Type[count]{description} fields, and each one renders as " name[value]". In
// the first row the numeric counts take 1 + 1 of the 4 bytes, so the empty count takes the other
// 2, 41 42, shown as "AB".
TEST(FormatLanguage, WalkOverFieldsAndData) {
  struct Row {
    const char* format;
    const char* data;
    const char* text;
  } rows[] = {
      // The empty count takes what the numeric ones leave, wherever it stands.
      {"I[1]{a}S[]{Текст}I[1]{b}", "01 41 42 02", " a[1] Текст[AB] b[2]"},
      // Zero bytes, stated or left over, skip the field.
      {"I[0]{Ноль}I[1]{Один}", "07", " Один[7]"},
      {"I[2]{a}S[]{b}", "01 00", " a[1]"},
      // The data ends first: the last field shows what is there.
      {"I[1]{a}I[2]{b}I[1]{c}", "01 02", " a[1] b[2]"},
      // The format ends first.
      {"I[1]{a}", "01 02", " a[1] ? unknown additional data ? "},
      {"", "01", " ? unknown additional data ? "},
      {"", "", ""},
      // An empty description gives an empty short name.
      {"S[]{}", "41", " [A]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(Apply(row.format, row.data), row.text);
  }
}

// Verbose output shows each value, then " // " and the description before "|". Fields are
// separated by CRLF, and each line starts with a blank.
TEST(FormatLanguage, VerboseLayoutPutsEachFieldOnItsLine) {
  EXPECT_EQ(Apply("I[1]{Первый|П}I[1]{Второй (с пояснением)|В}S[]{}", "01 02 41", true),
            " 1 // Первый\r\n  2 // Второй (с пояснением)\r\n  A // ");
}

// A fault stops the walk. The output is the fields rendered so far, then " ? invalid parameters
// format description: <reason> ?". Text left after a field, as in "junk", is read as a field
// without its "[".
TEST(FormatLanguage, MalformedFormatsEndTheWalkWithTheReason) {
  struct Row {
    const char* format;
    const char* data;
    const char* shown;  // fields rendered before the fault
    const char* reason;
  } rows[] = {
      {"I[1]{a", "01", "", "no finish separator: }"},
      {"I1]{a}", "01", "", "no length separator: ["},
      {"I[1{a}", "01", "", "no length separator: ]{"},
      {"I[1]{a}I[1{b}", "01 02", " a[1]", "no length separator: ]{"},
      {"I[1]{a}junk", "01 02", " a[1]", "no length separator: ["},
      {"S[]{a}S[]{b}", "41 42", "", "wrong length values"},
      {"I[1]{a}S[]{b}I[]{c}", "01 02", " a[1]", "wrong length values"},
      {"I[256]{a}", "01", "", "wrong length values"},
      {"I[99999999999999999999]{a}", "01", "", "wrong length values"},
      {"I[x]{a}", "01", "", "wrong length values"},
      {"I[-1]{a}", "01", "", "wrong length values"},
      // The numeric counts exceed the data: nothing is left for the empty one.
      {"S[]{b}I[4]{a}", "01 02", "", "wrong length values"},
  };
  // Two empty counts, a count above 255, a count that overflows, is negative or is not a number,
  // and numeric counts larger than the data all give "wrong length values".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(
        Apply(row.format, row.data),
        std::string(row.shown) + " ? invalid parameters format description: " + row.reason + " ?");
  }
  // A fault beyond the end of the data is not reached.
  EXPECT_EQ(Apply("I[1]{a}I[1{b}", "01"), " a[1]");
}

// An empty count may take at most 255 bytes. All 256 bytes are refused, but after I[1] takes one
// byte, 255 are left and accepted. That first byte, 0x41, prints as the integer 65.
TEST(FormatLanguage, EmptyCountAboveALengthLimitIsRefused) {
  const std::vector<uint8_t> data(256, 0x41);
  EXPECT_EQ(ApplyFormat("S[]{a}", data, false, 0),
            " ? invalid parameters format description: wrong length values ?");
  EXPECT_EQ(ApplyFormat("I[1]{a}S[]{b}", data, false, 0),
            " a[65] b[" + std::string(255, 'A') + "]");
}

// A description with "|" uses the text after it. Otherwise the words are joined, each after the
// first with a capital letter. Anything in parentheses is dropped, including nested ones and one
// never closed, as in the "шрифт 2}" row.
TEST(FormatLanguage, ShortNames) {
  struct Row {
    const char* description;
    const char* name;
  } rows[] = {
      {"Порядковый номер оператора|НомОп", "НомОп"},
      {"Порядковый номер оператора", "ПорядковыйНомерОператора"},
      {"Дата ПО ФП (с ФН не используется)", "ДатаПОФП"},
      {"Флаги ФП (Lo с ФН не используется)", "ФлагиФП"},
      {"Налог 1", "Налог1"},
      {"Печать жирной строки (шрифт 2}", "ПечатьЖирнойСтроки"},  // never closed
      {"a (b (c) d) e", "aE"},
      {"дата и ёмкость", "датаИЁмкость"},
      {"Передать произвольную TLV структуру", "ПередатьПроизвольнуюTLVСтруктуру"},
      {"", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShortDescription(row.description), row.name) << row.description;
  }
}

// One row for rendering a single value: type code, hex data, verbosity and expected text.
struct ValueCase {
  const char* type;
  const char* data;
  bool verbose;
  const char* text;
};

TEST(FormatLanguage, ValuesByTypeCode) {
  // A counts hundredths: 39 30 is 12345, so 123.45. Only five FF bytes mean "not given"; six give
  // 281474976710655, so 2814749767106.55. Q counts millionths: 40 42 0F is 1000000, so 1.000000. P
  // is a signed 16-bit count of hundredths of a percent: 9C FF is -100, so -1.00 %.
  const ValueCase cases[] = {
      {"I", "FF FF FF FF FF FF FF FF", false, "18446744073709551615"},
      {"I", "01 02 03 04 05 06 07 08 09", false, "01 02 03 04 05 06 07 08 09"},  // past 64 bits
      {"S", "C2 E5 F0 00 00", false, "Вер"},
      {"S", "C2 00 F0 00", true, "В<NUL>р<NUL>"},
      {"S", "00 00", false, ""},
      {"H", "0A FF", false, "0A FF"},
      {"d", "05 0B 18", false, "05.11.2024"},
      {"d", "05 0B", false, "05.11.????"},
      {"d", "05", false, "05.??.????"},
      {"D", "19 03 0C", false, "12.03.2025"},
      {"D", "19", false, "??.??.2025"},
      {"T", "0E 23 07", false, "14:35:07"},
      {"T", "0E", false, "14:??:??"},
      {"T", "FF 00 09", false, "255:00:09"},  // a byte past 99 keeps all its digits
      {"DT", "19 03 0C 0E 23", false, "12.03.2025 14:35"},
      {"DT", "19 03 0C 0E", false, "12.03.2025 14:??"},
      {"_", "00 00", false, ".."},
      {"A", "FF FF FF FF FF", false, "не указано"},
      {"A", "FF FF FF FF FF FF", false, "2814749767106.55"},  // only five bytes mean "not given"
      {"A", "39 30 00 00 00", false, "123.45"},
      {"A", "05", false, "0.05"},
      {"Q", "40 42 0F 00 00 00", false, "1.000000"},
      {"Q", "F4 01", false, "0.000500"},
      {"P", "E8 03", false, "10.00 %"},
      {"P", "9C FF", false, "-1.00 %"},
      {"P", "00 80", false, "-327.68 %"},
      {"B", "05 80", false, "00000101b 10000000b"},
      {"B", "", false, "??"},
      {"FP", "C3", false, "C3h"},
      {"FP", "C3", true,
       "11000011b [(0) контрольная лента, (1) чековая лента, (6) перенос строк, (7) отложенная "
       "печать]"},
      {"FP", "30", true, "00110000b [(4) ??, (5) ??]"},
      {"FP", "00", true, "00000000b []"},
      {"DF", "01 80", false, "1000000000000001b"},
      {"DM", "04", false, "4 (Закр. смена)"},
      {"DM", "04", true, "4 (Закрытая смена)"},
      {"DM", "03", false, "3 (Откр. смена ПРЕВЫШ. 24 ЧАСА)"},
      {"DM", "01", false, "1 (Выдача данных)"},
      {"DM", "08", false, "8 (Открытый документ: продажа)"},
      {"DM", "18", true, "8.1 (Открытый документ: покупка)"},
      {"DM", "4D", true, "13.4 (Печать подкладного документа: печать закончена)"},
      {"DM", "54", true, "4.5 (Закрытая смена: \?\?)"},
      {"DM", "00", true, "0 (\?\?)"},
      {"DM", "0E", true, "14 (\?\?)"},
      {"DS", "03", false, "3 (после активного отсутствия бумаги)"},
      {"DS", "09", false, "9 (\?\?)"},
      {"TT", "03", false, "00000011b [(0) ОСН, (1) УСН доход]"},
      {"WM", "41", false, "01000001b [(0) Шифрование, (6) ??]"},
      {"IK", "1F", false, "31 (АТМ)"},
      {"IK", "0D", false, "13 (ИНОЙ предмет РАСЧЕТА)"},
      {"IK", "1C", false, "28 (\?\?)"},
      {"PK", "04", false, "4 (ПОЛНЫЙ РАСЧЕТ)"},
      {"PK", "00", false, "0 (\?\?)"},
      {"MO", "19", false, "25 (ШТРИХ-ON-LINE)"},  // the first of two rows
      {"MO", "FA", false, "250 (ШТРИХ-М-01Ф)"},
      {"MO", "01", false, "1 (\?\?)"},
      {"LA", "0A", false, "10 (молдавский)"},
      {"LA", "0B", false, "11 (\?\?)"},
      {"TA", "18", false, "24 (Встраиваемая интернет техника)"},
      {"TA", "00", false, "0 (\?\?)"},
      {"TA", "19", false, "25 (\?\?)"},
      {"X", "0A 0B", false, "0A0B"},  // a code of its own, unknown to the command
  };
  // DM keeps the mode in the low four bits and the submode in the high four, shown as mode.sub
  // when verbose. 0x4D gives 13.4 and 0x18 gives 8.1. Without verbose, some mode names are
  // abbreviated.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    // Every case uses the place of command 0x13, field 0. A code the place has no rule for, such
    // as X, shows its bytes as hex without blanks.
    EXPECT_EQ(RenderFieldValue(c.type, H(c.data), c.verbose, FieldPlace{0x13, 0}), c.text);
  }
}

// DF reads 01 08 as 0x0801, printed as 16 bits, highest first, so bits 0 and 11 are set. When
// verbose, every bit is named with its state, whether set or clear.
TEST(FormatLanguage, DeviceFlagsNameEveryBitWhenVerbose) {
  const std::string text = RenderFieldValue("DF", H("01 08"), true, FieldPlace{});
  EXPECT_EQ(text.substr(0, text.find('[')), "0000100000000001b ");
  EXPECT_NE(text.find("[(0) Рулон контрольной ленты: Есть, (1) Рулон чековой ленты: Нет, "),
            std::string::npos);
  EXPECT_NE(text.find(", (11) Денежный ящик: окрыт, "), std::string::npos);
  EXPECT_NE(text.find(", (15) Точность количества/Буфер принтера: нормальная/пуст]"),
            std::string::npos);
}

TEST(FormatLanguage, FieldsNamedByTheirCommand) {
  struct Row {
    uint32_t command;
    int index;
    const char* data;
    const char* text;
  } rows[] = {
      {cmd::k10_SHORT_GET_STATE, 10, "01", "1 (требуется обновление)"},
      {cmd::k10_SHORT_GET_STATE, 11, "01", "1 (произошёл обрыв бумаги)"},
      {cmd::k10_SHORT_GET_STATE, 11, "07", "7 (\?\?)"},
      {cmd::k8D_OPEN_RECEIPT, 0, "00", "00h (продажа)"},
      {cmd::k8D_OPEN_RECEIPT, 0, "03", "03h (возврат покупки)"},
      {cmd::k8D_OPEN_RECEIPT, 0, "80", "80h (коррекция: продажа)"},
      {cmd::k8D_OPEN_RECEIPT, 0, "04", "04h (\?\?)"},
      {cmd::kFF01_GET_FN_STATUS, 0, "0F",
       "0fh [проведена настройка ФН/открыт фискальный режим/закрыт фискальный режим/закончена "
       "передача фискальных данных в ОФД]"},
      {cmd::kFF01_GET_FN_STATUS, 1, "01", "01h (отчет о фискализации)"},
      {cmd::kFF01_GET_FN_STATUS, 1, "14", "14h (Кассовый чек коррекции)"},
      {cmd::kFF01_GET_FN_STATUS, 1, "03", "03h (\?\?)"},
      {cmd::kFF01_GET_FN_STATUS, 2, "00", "0 (нет)"},
      {cmd::kFF01_GET_FN_STATUS, 3, "00", "0 (закрыта)"},
      {cmd::kFF01_GET_FN_STATUS, 4, "08", "08h [Превышено время ожидания ответа ОФД]"},
      {cmd::kFF01_GET_FN_STATUS, 4, "00", "00h []"},
      {cmd::kFF09_GET_REGISTRATION_INFO, 5, "00 00 40 00", "00400000h [??]"},
      {cmd::kFF09_GET_REGISTRATION_INFO, 5, "10 00 00 00",
       "00000010h [Перевод ККТ из автономного режима в режим передачи данных]"},
      {cmd::kFF46_OPERATION_V2, 0, "02", "2 (возврат прихода)"},
      {cmd::kFF46_OPERATION_V2, 0, "04", "4 (возврат расхода)"},
      {cmd::kFF46_OPERATION_V2, 0, "05", "5 (\?\?)"},
      {cmd::kFF46_OPERATION_V2, 5, "00", "00h (без налога)"},
      {cmd::kFF46_OPERATION_V2, 5, "01", "01h (НДС 22%)"},
      {cmd::kFF46_OPERATION_V2, 5, "20", "20h (НДС 10/110)"},
      {cmd::kFF46_OPERATION_V2, 5, "81", "81h (НДС 5%)"},
      {cmd::kFF46_OPERATION_V2, 5, "A0", "a0h (НДС 22/122)"},
      // Any other place shows the bytes.
      {cmd::kFF46_OPERATION_V2, 1, "0A 0B", "0A0B"},
      {cmd::k11_GET_STATE, 0, "0A", "0A"},
  };
  // A place with no rule, either another index of the same command or another command, shows its
  // bytes as plain hex.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.command) + "/" + std::to_string(row.index));
    EXPECT_EQ(RenderCommandField(FieldPlace{row.command, row.index}, H(row.data), false), row.text);
  }
}

}  // namespace
}  // namespace tessan::test
