/*
 * Turns numeric values of fiscal tags into Russian explanations. Small constant tables of
 * value–text pairs are searched by Lookup, and flag bytes are spelled out bit by bit through Bit.
 * The functions that explain a tag put the tag number and name before the value, while the
 * measure, payment method and item kind functions return the bare name. Each call builds a fresh
 * string, and no state is shared between calls.
 */
#include "fpCommon/fiscal/TagValueTexts.h"

#include <string_view>

#include "base/Text.h"

namespace tessan {
namespace {

// One table row. Text views a string literal, so the views Lookup returns stay valid for the whole
// run.
struct ValueText {
  int64_t value;
  std::string_view text;
};

// Scans the table in order and returns the first row whose value matches, else other. The largest
// table has 31 rows, so no index is kept.
template <size_t N>
std::string_view Lookup(const ValueText (&table)[N], int64_t value, std::string_view other) {
  for (const ValueText& row : table) {
    if (row.value == value) return row.text;
  }
  return other;
}

constexpr ValueText kRequestCodes[] = {
    {0, "Запрос имеет корректный формат, в том числе корректный формат кода маркировки"},
    {1, "Запрос имеет некорректный формат"},
    {2, "Указанный в запросе код маркировки имеет некорректный формат (не распознан)"},
};

constexpr ValueText kGoodsStatusAnswers[] = {
    {1, "Планируемый статус товара корректен"},
    {2, "Планируемый статус товара некорректен"},
    {3, "Оборот товара приостановлен"},
};

constexpr ValueText kQuantityMeasures[] = {
    {0, "шт/ед"},   {10, "г"},       {11, "кг"},     {12, "т"},     {20, "см"},    {21, "дм"},
    {22, "м"},      {30, "кв. см"},  {31, "кв. дм"}, {32, "кв. м"}, {40, "мл"},    {41, "л"},
    {42, "куб. м"}, {50, "кВт * ч"}, {51, "Гкал"},   {70, "сутки"}, {71, "час"},   {72, "мин"},
    {73, "с"},      {80, "Кбайт"},   {81, "МБайт"},  {82, "Гбайт"}, {83, "Тбайт"}, {255, "-"},
};

constexpr ValueText kPaymentMethods[] = {
    {1, "ПРЕДОПЛАТА 100%"},
    {2, "ПРЕДОПЛАТА"},
    {3, "АВАНС"},
    {4, "ПОЛНЫЙ РАСЧЕТ"},
    {5, "ЧАСТИЧНЫЙ РАСЧЕТ И КРЕДИТ"},
    {6, "ПЕРЕДАЧА В КРЕДИТ"},
    {7, "ОПЛАТА КРЕДИТА"},
};

// Numbers 28 and 29 have no row, so ItemKindText gives an empty string for them.
constexpr ValueText kItemKinds[] = {
    {1, "ТОВАР"},
    {2, "ПОДАКЦИЗНЫЙ ТОВАР"},
    {3, "РАБОТА"},
    {4, "УСЛУГА"},
    {5, "СТАВКА АЗАРТНОЙ ИГРЫ"},
    {6, "ВЫИГРЫШ АЗАРТНОЙ ИГРЫ"},
    {7, "ЛОТЕРЕЙНЫЙ БИЛЕТ"},
    {8, "ВЫИГРЫШ ЛОТЕРЕИ"},
    {9, "ПРЕДОСТАВЛЕНИЕ РИД"},
    {10, "ПЛАТЕЖ"},
    {11, "АГЕНТСКОЕ ВОЗНАГРАЖДЕНИЕ"},
    {12, "ВЫПЛАТА "},
    {13, "ИНОЙ ПРЕДМЕТ РАСЧЕТА"},
    {14, "ИМУЩЕСТВЕННОЕ ПРАВО"},
    {15, "ВНЕРЕАЛИЗАЦИОННЫЙ ДОХОД"},
    {16, "ИНЫЕ ПЛАТЕЖИ И ВЗНОСЫ"},
    {17, "ТОРГОВЫЙ СБОР"},
    {18, "КУРОРТНЫЙ СБОР"},
    {19, "ЗАЛОГ"},
    {20, "РАСХОД"},
    {21, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ ПЕНСИОННОЕ СТРАХОВАНИЕ ИП"},
    {22, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ ПЕНСИОННОЕ СТРАХОВАНИЕ"},
    {23, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ МЕДИЦИНСКОЕ СТРАХОВАНИЕ ИП"},
    {24, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ МЕДИЦИНСКОЕ СТРАХОВАНИЕ"},
    {25, "ВЗНОСЫ НА ОБЯЗАТЕЛЬНОЕ СОЦИАЛЬНОЕ СТРАХОВАНИЕ"},
    {26, "ПЛАТЕЖ КАЗИНО"},
    {27, "ВЫДАЧА ДЕНЕЖНЫХ СРЕДСТВ"},
    {30, "ПОДАКЦИЗНЫЙ ТОВАР БЕЗ КОДА МАРКИРОВКИ"},
    {31, "ПОДАКЦИЗНЫЙ ТОВАР С КОДОМ МАРКИРОВКИ"},
    {32, "НЕПОДАКЦИЗНЫЙ ТОВАР БЕЗ КОДА МАРКИРОВКИ"},
    {33, "НЕПОДАКЦИЗНЫЙ ТОВАР С КОДОМ МАРКИРОВКИ"},
};

// >> binds tighter than &, so this is (value >> bit) & 1. For example, Bit(0x0A, 1) is true and
// Bit(0x0A, 2) is false.
bool Bit(int64_t value, int bit) {
  return (value >> bit & 1) != 0;
}

}  // namespace

std::string FfdVersionText(int64_t value) {
  const char* version = value >= 5   ? "??"
                        : value == 4 ? "1.2"
                        : value == 3 ? "1.1"
                        : value == 2 ? "1.05"
                                     : "1.0";
  return Format("(тег 1209) \"Номер версии ФФД\" %lld - %s", static_cast<long long>(value),
                version);
}

std::string MarkingCheckResultText(int64_t value) {
  std::string text = "(тег 2004) \"Результат проверки КМ\" ";
  // Only a byte carries the flags; anything else, negative numbers too, is
  // a broken answer.
  if (value < 0 || value > 255) {
    return text + "получено некорректное значение " + std::to_string(value);
  }
  text += "0x" + HexU(static_cast<uint64_t>(value), 2) + " - ";
  text += Bit(value, 0) ? "проверен ФН с использованием КП"
                        : "не может быть проверен ФН с использованием КП";
  // Bit 1 decides the result phrase, and the negative phrase needs bit 0 set. 0x03 adds "результат
  // положительный" and 0x01 adds "результат отрицательный". 0x00 adds nothing after the first
  // phrase, and 0x02 still adds the positive phrase.
  if (Bit(value, 1)) {
    text += ", результат положительный";
  } else if (Bit(value, 0)) {
    text += ", результат отрицательный";
  }
  return text;
}

std::string GoodsCheckResultText(int64_t value) {
  // The value is put into the heading in hex before the range check, so an out-of-range value
  // still shows its number in the text.
  std::string text =
      Format("Реквизит \"результат проверки сведений о товаре\" (тег 2106) 0x%.2llx - ",
             static_cast<unsigned long long>(value));
  if (value < 0 || value > 255) return text + "некорректное значение";
  // A line break plus a two-space indent, which starts the second and third lines of the text.
  const char* kBreak = "\r\n  ";
  // Bits 0 and 1 make the first line, bits 2 and 3 the second, and bit 4 alone the third. Bits 5
  // to 7 never change the text. For 0x0F the third line is the data-transfer phrase, because bit 4
  // is clear.
  text += Bit(value, 0) ? "проверен" : "не был проверен ФН и (или) ОИСМ";
  text +=
      Bit(value, 1) ? ", результат положительный" : ", результат отрицательный или не был проверен";
  text += kBreak;
  text += Bit(value, 2) ? "проверка статуса ОИСМ выполнена"
                        : "сведения о статусе товара от ОИСМ не получены";
  text += Bit(value, 3) ? ", планируемый статус товара корректен"
                        : ", планируемый статус товара некорректен или сведения о статусе "
                          "товара от ОИСМ не получены";
  text += kBreak;
  text += Bit(value, 4) ? "результат проверки КП КМ сформирован ККТ, работающей в автономном "
                          "режиме"
                        : "результат проверки КП КМ и статуса товара сформирован ККТ, "
                          "работающей в режиме передачи данных";
  return text;
}

std::string RequestProcessingCodeText(int64_t value) {
  return Format("(тег 2105) \"Коды обработки запроса\" %lld - ", static_cast<long long>(value)) +
         std::string(Lookup(kRequestCodes, value, "??"));
}

std::string GoodsStatusAnswerText(int64_t value) {
  return Format("(тег 2109) \"Ответ ОИСМ о статусе товара\" %lld - ",
                static_cast<long long>(value)) +
         std::string(Lookup(kGoodsStatusAnswers, value, "??"));
}

std::string QuantityMeasureText(int64_t value) {
  return std::string(Lookup(kQuantityMeasures, value, "??"));
}

std::string PaymentMethodText(int64_t value) {
  return std::string(Lookup(kPaymentMethods, value, ""));
}

std::string ItemKindText(int64_t value) {
  return std::string(Lookup(kItemKinds, value, ""));
}

std::string MarkingResultCode(int64_t status) {
  // Negative and very large values take the default branch, like any unlisted number.
  switch (status) {
    case 1:
    case 5:
    case 7:
    case 17:
      return "0";
    case 15:
      return "1";
    default:
      return "2";
  }
}

}  // namespace tessan
