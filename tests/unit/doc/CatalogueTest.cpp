// The tag catalogue and the texts of enumerated tag values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fpCommon/fiscal/TagCatalogue.h"
#include "fpCommon/fiscal/TagValueTexts.h"

namespace tessan {
namespace {

// Entry 0 is a placeholder with tag 0 and no type. Every entry after it has a type and a name, and
// the tags rise strictly, so no tag appears twice.
TEST(TagCatalogue, TableIsCompleteAndOrdered) {
  const auto catalogue = TagCatalogue();
  // ASSERT rather than EXPECT: front(), back() and the loop below must not run on a table of the
  // wrong size.
  ASSERT_EQ(catalogue.size(), 220u);
  EXPECT_EQ(catalogue.front().tag, 0);
  EXPECT_EQ(catalogue.front().type, kTagUndefined);
  EXPECT_EQ(catalogue.back().tag, 2116);
  for (size_t i = 1; i < catalogue.size(); ++i) {
    EXPECT_LT(catalogue[i - 1].tag, catalogue[i].tag) << "entry " << i;
    EXPECT_NE(catalogue[i].type, kTagUndefined) << catalogue[i].tag;
    EXPECT_FALSE(catalogue[i].name.empty()) << catalogue[i].tag;
  }
}

TEST(TagCatalogue, LookupGivesTheEntryOrTheDefault) {
  struct Case {
    int64_t tag;
    bool found;
    TTagDataType type;
    bool repeats;
    bool fixed;
    uint16_t length;
    const char* name;
  };
  // A tag that is absent (9999), a tag past 65535 (1059 + 65536 does not wrap round to 1059) and a
  // negative tag all give the same default entry: no type, length 32767, and found set to false.
  const Case cases[] = {
      {1059, true, kTagSTLV, true, false, 1024, "предмет расчета"},
      {1008, true, kTagString, false, false, 64, "телефон или электронный адрес покупателя"},
      {1073, true, kTagString, true, true, 19, "телефон платежного агента"},
      {1293, true, kTagVLN8, false, false, 8, "числитель"},
      {1023, true, kTagFVLN, false, false, 8, "количество предмета расчета"},
      {2004, true, kTagBits, false, true, 1, "результат проверки КМ"},
      {31, true, kTagSTLV, false, false, 0, "Кассовый чек коррекции"},
      {9999, false, kTagUndefined, false, false, 32767, "неопределён"},
      {1059 + 65536, false, kTagUndefined, false, false, 32767, "неопределён"},
      {-1, false, kTagUndefined, false, false, 32767, "неопределён"},
  };
  for (const auto& c : cases) {
    // found starts out opposite to the expected answer, so the check fails if the lookup never
    // writes it.
    bool found = !c.found;
    const TTagInfo& info = FindTagInfo(c.tag, &found);
    EXPECT_EQ(found, c.found) << c.tag;
    EXPECT_EQ(info.type, c.type) << c.tag;
    EXPECT_EQ(info.repeats, c.repeats) << c.tag;
    EXPECT_EQ(info.fixed, c.fixed) << c.tag;
    EXPECT_EQ(info.length, c.length) << c.tag;
    EXPECT_EQ(info.name, c.name) << c.tag;
  }
  EXPECT_EQ(TextTagMaxLength(1192), 64);
  EXPECT_EQ(TextTagMaxLength(1179), 32);
  EXPECT_EQ(TextTagMaxLength(1177), 256);
  // 4321 lies above the last catalogue tag, 2116, so 64 is what an unknown tag gets.
  EXPECT_EQ(TextTagMaxLength(4321), 64);
}

TEST(TagValueTexts, EnumeratedTags) {
  struct Case {
    std::string (*text)(int64_t);
    int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {FfdVersionText, 4, "(тег 1209) \"Номер версии ФФД\" 4 - 1.2"},
      {FfdVersionText, 3, "(тег 1209) \"Номер версии ФФД\" 3 - 1.1"},
      {FfdVersionText, 2, "(тег 1209) \"Номер версии ФФД\" 2 - 1.05"},
      {FfdVersionText, 7, "(тег 1209) \"Номер версии ФФД\" 7 - ??"},
      {FfdVersionText, 0, "(тег 1209) \"Номер версии ФФД\" 0 - 1.0"},
      {MarkingCheckResultText, 3,
       "(тег 2004) \"Результат проверки КМ\" 0x03 - проверен ФН с использованием КП, результат "
       "положительный"},
      {MarkingCheckResultText, 1,
       "(тег 2004) \"Результат проверки КМ\" 0x01 - проверен ФН с использованием КП, результат "
       "отрицательный"},
      {MarkingCheckResultText, 0,
       "(тег 2004) \"Результат проверки КМ\" 0x00 - не может быть проверен ФН с использованием КП"},
      {MarkingCheckResultText, 0xFE,
       "(тег 2004) \"Результат проверки КМ\" 0xFE - не может быть проверен ФН с использованием "
       "КП, результат положительный"},
      {MarkingCheckResultText, 300,
       "(тег 2004) \"Результат проверки КМ\" получено некорректное значение 300"},
      {MarkingCheckResultText, -1,
       "(тег 2004) \"Результат проверки КМ\" получено некорректное значение -1"},
      {GoodsCheckResultText, 31,
       "Реквизит \"результат проверки сведений о товаре\" (тег 2106) 0x1f - проверен, результат "
       "положительный\r\n  проверка статуса ОИСМ выполнена, планируемый статус товара "
       "корректен\r\n  результат проверки КП КМ сформирован ККТ, работающей в автономном режиме"},
      {GoodsCheckResultText, 0,
       "Реквизит \"результат проверки сведений о товаре\" (тег 2106) 0x00 - не был проверен ФН "
       "и (или) ОИСМ, результат отрицательный или не был проверен\r\n  сведения о статусе "
       "товара от ОИСМ не получены, планируемый статус товара некорректен или сведения о "
       "статусе товара от ОИСМ не получены\r\n  результат проверки КП КМ и статуса товара "
       "сформирован ККТ, работающей в режиме передачи данных"},
      {GoodsCheckResultText, 300,
       "Реквизит \"результат проверки сведений о товаре\" (тег 2106) 0x12c - некорректное "
       "значение"},
      {RequestProcessingCodeText, 1,
       "(тег 2105) \"Коды обработки запроса\" 1 - Запрос имеет некорректный формат"},
      {RequestProcessingCodeText, 5, "(тег 2105) \"Коды обработки запроса\" 5 - ??"},
      {GoodsStatusAnswerText, 3,
       "(тег 2109) \"Ответ ОИСМ о статусе товара\" 3 - Оборот товара приостановлен"},
      {GoodsStatusAnswerText, 0, "(тег 2109) \"Ответ ОИСМ о статусе товара\" 0 - ??"},
      {QuantityMeasureText, 0, "шт/ед"},
      {QuantityMeasureText, 50, "кВт * ч"},
      {QuantityMeasureText, 255, "-"},
      {QuantityMeasureText, 13, "??"},
      {PaymentMethodText, 4, "ПОЛНЫЙ РАСЧЕТ"},
      {PaymentMethodText, 0, ""},
      {PaymentMethodText, 8, ""},
      {ItemKindText, 12, "ВЫПЛАТА "},
      {ItemKindText, 33, "НЕПОДАКЦИЗНЫЙ ТОВАР С КОДОМ МАРКИРОВКИ"},
      {ItemKindText, 28, ""},
      {ItemKindText, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text(c.value), c.expected) << c.value;
}

TEST(TagValueTexts, MarkingStatusToReplyResult) {
  // The statuses map onto three reply codes: 1, 5, 7 and 17 give "0", 15 gives "1", and the
  // statuses listed below give "2".
  for (int64_t status : {1, 5, 7, 17})
    EXPECT_EQ(MarkingResultCode(status), "0") << status;
  EXPECT_EQ(MarkingResultCode(15), "1");
  for (int64_t status : {0, 2, 3, 16, 255})
    EXPECT_EQ(MarkingResultCode(status), "2") << status;
}

}  // namespace
}  // namespace tessan
