// The documents the printer makes itself, as a customer or an inspector
// gets them: the registration's details, the items with their method of
// settlement, sign, unit and rate, the totals by rate and by form of
// payment, the cashier, the register, the format version, the fiscal data
// operator and the sender, the QR code of the fiscal data (which a phone
// reads off the picture of the paper) and a feed before the cut; the Z
// report's end printed once its document exists; and the storage's copy of
// a receipt carrying what its paper prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EmuTestSupport.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "core/picture/TapePicture.h"
#include "support/Documents.h"
#include "support/ZbarRead.h"

namespace tessan::emu::test {
namespace {

constexpr size_t kWidth = 48;  // font 1 on 576 dots

// Keeps the last document the printer cut off.
struct LastCut : TapeListener {
  void DocumentCut(const std::vector<TapeItem>& document) override { items = document; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const TapeItem& item : items)
      lines.push_back(item.text);
    return lines;
  }
  const TapeItem* Qr() const {
    for (const TapeItem& item : items) {
      if (item.kind == TapeItem::Kind::kBarcode && item.symbology == "QR") return &item;
    }
    return nullptr;
  }
  std::vector<TapeItem> items;
};

// A line with a name on the left and a value on the right, as the paper
// has it.
std::string Row(const std::string& left, const std::string& right) {
  const size_t used = Utf8ToCp1251(left).size() + Utf8ToCp1251(right).size();
  return left + std::string(kWidth - used, ' ') + right;
}

std::string Centre(const std::string& text) {
  return std::string((kWidth - Utf8ToCp1251(text).size()) / 2, ' ') + text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// Each expected line is on paper, whole, in this order.
void ExpectLinesInOrder(const std::vector<std::string>& printed,
                        const std::vector<std::string>& expected) {
  auto at = printed.begin();
  for (const std::string& line : expected) {
    const auto found = std::find(at, printed.end(), line);
    EXPECT_NE(found, printed.end()) << "'" << line << "' (in this order) in\n" << Joined(printed);
    if (found != printed.end()) at = found + 1;
  }
}

bool Printed(const std::vector<std::string>& printed, const std::string& start) {
  return std::any_of(printed.begin(), printed.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// What zbar reads in the whole document drawn as the paper shows it.
std::string ReadPaper(const Bitmap& page) {
  return tessan::test::ZbarRead(page.Width(), page.Height(), 20,
                                [&](int x, int y) { return page.At(x, y); });
}

Bitmap Draw(const std::vector<TapeItem>& document, const Fonts& fonts) {
  TapeRenderer renderer;
  std::string font, error;
  renderer.OpenDefault(font, error);  // without a font the text stays blank; the code does not
  return renderer.Render(document, fonts);
}

// Blank rows at the bottom of a picture.
int BlankRowsAtTheEnd(const Bitmap& page) {
  int rows = 0;
  for (int y = page.Height() - 1; y >= 0; --y, ++rows) {
    for (int x = 0; x < page.Width(); ++x) {
      if (page.At(x, y)) return rows;
    }
  }
  return rows;
}

tessan::test::JournalDocument LastJournalEntry(Rig& rig) {
  const std::vector<std::string> lines = Split(rig.emu.Control("journal 1"), '\n');
  return tessan::test::ParseJournalLine(lines.at(0));
}

struct ReceiptCase {
  const char* name;
  int ffd;                                                     // table 17's code: 2 = 1.05, 4 = 1.2
  uint8_t type;                                                // 8D
  std::vector<std::pair<uint16_t, std::string>> documentTags;  // FF0C, UTF-8
  std::vector<Pos> positions;
  std::vector<std::pair<uint16_t, Bytes>> lastPositionTags;  // FF4D
  std::map<int, uint64_t> payments;
  std::vector<std::string> lines;  // whole lines, in order
};

TEST(Printout, ReceiptsCarryTheRequisitesOfTheirFormat) {
  const std::vector<std::string> footer = {
      Row("ОФД:", "ООО \"ТЕСТОВЫЙ ОФД\""),  Row("ИНН ОФД:", "7720000014"),
      Row("САЙТ ОФД:", "ofd.example.org"),  Row("ЭЛ. АДР. ОТПРАВИТЕЛЯ:", "kassa@example.org"),
      Row("САЙТ ФНС:", "www.nalog.gov.ru"),
  };
  const auto with = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const ReceiptCase cases[] = {
      {"FFD 1.2: a sale by weight and a piece, cash and card, the cashier named with INN",
       4,
       0x00,
       {{1021, "Петрова А."}, {1203, "500100732259"}},
       {{.quantity = 2000000, .price = 3333, .sum = 6666, .name = "Морс"},
        {.taxByte = 0x02, .method = 1, .kind = 4, .name = "Доставка"}},
       {{2108, Bytes{11}}},
       {{1, 10000}, {2, 6666}},
       with({Centre("ООО \"РОМАШКА\""),
             Row("МЕСТО РАСЧЕТОВ:", "Кафе у дороги"),
             Row("ИНН:", "7701234567"),
             Centre("КАССОВЫЙ ЧЕК"),
             Centre("ПРИХОД"),
             "Морс",
             Row("2.000 шт. x 33.33", "=66.66"),
             Row("ТОВАР", "ПОЛНЫЙ РАСЧЕТ"),
             Row("", "НДС 22%"),
             "Доставка",
             Row("1.000 кг x 100.00", "=100.00"),
             Row("УСЛУГА", "ПРЕДОПЛАТА 100%"),
             Row("", "НДС 10%"),
             Row("ИТОГ", "=166.66"),
             Row("НАЛИЧНЫМИ", "=100.00"),
             Row("БЕЗНАЛИЧНЫМИ", "=66.66"),
             Row("СУММА НДС 22%", "=12.02"),
             Row("СУММА НДС 10%", "=9.09"),
             Row("СНО:", "ОСН"),
             Row("КАССИР:", "Петрова А."),
             Row("ИНН КАССИРА:", "500100732259"),
             Row("РН ККТ:", "0000000001012345"),
             Row("ЗН ККТ:", "0000000000012345"),
             Row("ЧЕК:", "1"),
             Row("ФФД:", "1.2"),
             Row("ФН:", "9999078900012345"),
             Row("ФД:", "102"),
             Row("СМЕНА:", "6")},
            footer)},
      {"FFD 1.05: a return without VAT, no unit, the operator as cashier",
       2,
       0x02,
       {},
       {{.taxByte = 0x08, .operation = 2, .method = 3, .kind = 10, .name = "Возврат"}},
       {},
       {{14, 10000}},
       with({Centre("ВОЗВРАТ ПРИХОДА"), "Возврат", Row("1.000 x 100.00", "=100.00"),
             Row("ПЛАТЕЖ", "АВАНС"), Row("", "БЕЗ НДС"),
             Row("ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)", "=100.00"), Row("СУММА БЕЗ НДС", "=100.00"),
             Row("КАССИР:", "СИС.АДМИН"), Row("ФФД:", "1.05")},
            footer)},
      {"FFD 1.2: a correction receipt of an expense at 0 %",
       4,
       0x81,
       {},
       {{.taxByte = 0x04, .operation = 3, .name = "Коррекция"}},
       {},
       {{2, 10000}},
       with({Centre("КАССОВЫЙ ЧЕК КОРРЕКЦИИ"), Centre("РАСХОД"),
             Row("1.000 шт. x 100.00", "=100.00"), Row("", "НДС 0%"),
             Row("СУММА С НДС 0%", "=100.00"), Row("ЧЕК:", "1"), Row("ФФД:", "1.2")},
            footer)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Till till;
    LastCut cut;
    till.rig.State().tape.SetListener(&cut);
    for (const std::string& line :
         std::vector<std::string>{"set organisation ООО \"РОМАШКА\"", "set place Кафе у дороги",
                                  "set ffd " + std::to_string(c.ffd)}) {
      ASSERT_EQ(till.rig.emu.Control(line), "ok\n") << line;
    }
    ASSERT_EQ(till.Open(c.type), 0x00);
    for (const auto& [tag, value] : c.documentTags)
      ASSERT_EQ(till.Error(0xFF0C, Tlv(tag, Utf8ToCp866(value))), 0);
    for (const Pos& p : c.positions)
      ASSERT_EQ(till.Add(p), 0x00);
    for (const auto& [tag, value] : c.lastPositionTags)
      ASSERT_EQ(till.Error(0xFF4D, Tlv(tag, ToString(value))), 0);
    ASSERT_EQ(till.Close(c.payments)[0], 0x00);

    const std::vector<std::string> printed = cut.Lines();
    ExpectLinesInOrder(printed, c.lines);
    const tessan::test::JournalDocument made = LastJournalEntry(till.rig);
    EXPECT_TRUE(Printed(printed, Row("ФП:", made.Field("fp")))) << Joined(printed);

    // The QR code of the fiscal data, read off the picture, and the paper
    // fed on after it before the knife.
    const std::string fiscalData =
        tessan::test::QrOfJournal(made, till.rig.State().fn.number, std::stoi(made.Field("op")));
    const TapeItem* qr = cut.Qr();
    ASSERT_NE(qr, nullptr) << Joined(printed);
    EXPECT_EQ(qr->text, fiscalData);
    const Bitmap page = Draw(cut.items, till.rig.State().mechanism.fonts);
    EXPECT_EQ(ReadPaper(page), fiscalData);
    EXPECT_GE(BlankRowsAtTheEnd(page), 3 * 24) << "three blank lines before the cut";
    till.rig.State().tape.SetListener(nullptr);
  }
}

// The storage keeps what the receipt's paper prints of the registration,
// the operator, the sender and the cashier: whoever reads the document
// back gets the same details.
TEST(Printout, TheStoragesCopyOfAReceiptCarriesTheRegistration) {
  Till till;
  ASSERT_EQ(till.rig.emu.Control("set organisation ИП Сидоров"), "ok\n");
  ASSERT_EQ(till.Open(), 0x00);
  ASSERT_EQ(till.Add({}), 0x00);
  ASSERT_EQ(till.Close({{1, 10000}})[0], 0x00);
  const std::string archived =
      till.rig.emu.Control("archive " + std::to_string(LastJournalEntry(till.rig).number));
  for (const char* line : {
           "1048 наименование пользователя: \"ИП Сидоров\"",
           "1018 ИНН пользователя: \"7701234567  \"",
           "1037 регистрационный номер ККТ: \"0000000001012345    \"",
           "1009 адрес расчетов: \"г. Москва, ул. Тестовая, 1\"",
           "1187 место расчетов: \"ВИРТУАЛЬНЫЙ МАГАЗИН\"",
           "1013 заводской номер ККТ: \"0000000000012345    \"",
           "1209 версия ФФД: 4",
           "1046 наименование ОФД: \"ООО \"ТЕСТОВЫЙ ОФД\"\"",
           "1017 ИНН ОФД: \"7720000014  \"",
           "1117 адрес электронной почты отправителя чека: \"kassa@example.org\"",
           "1060 адрес сайта ФНС: \"www.nalog.gov.ru\"",
           "1021 кассир: \"СИС.АДМИН\"",
           "  2108 мера количества предмета расчета: 0",
       }) {
    EXPECT_NE(archived.find(std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                          << archived;
  }
}

// The Z report is a long print whose end (the storage's figures and the
// closing document's sign) comes out only once the document exists, when
// the print is through; it shows the VAT of sales and of returns, the
// shift's documents and the oldest unsent one.
TEST(Printout, TheZReportEndsWithItsDocument) {
  Till till;
  LastCut cut;
  till.rig.State().tape.SetListener(&cut);
  ASSERT_EQ(till.Open(0x00), 0x00);
  ASSERT_EQ(till.Add({.quantity = 2000000, .price = 6100, .sum = 12200}), 0x00);
  ASSERT_EQ(till.Close({{1, 12200}})[0], 0x00);
  ASSERT_EQ(till.Open(0x02), 0x00);
  ASSERT_EQ(till.Add({.price = 6100, .sum = 6100, .operation = 2}), 0x00);
  ASSERT_EQ(till.Close({{1, 6100}})[0], 0x00);
  ASSERT_EQ(till.rig.emu.Control("set report-ms 300"), "ok\n");
  const std::string firstUnsent =
      FormatDateTime("dd.mm.yy hh:nn", till.rig.emu.Model().DeviceTime());

  ASSERT_EQ(till.Error(0x41), 0x00);
  till.rig.clock.Advance(299);
  ASSERT_EQ(till.rig.emu.Control("journal 1").find("shift-close"), std::string::npos);
  EXPECT_EQ(till.rig.emu.Control("tape").find("ФП:"), std::string::npos)
      << "no sign before the document";
  till.rig.clock.Advance(1);
  ASSERT_EQ(till.rig.emu.Control("get shift-open"), "0\nok\n");

  const tessan::test::JournalDocument closing = LastJournalEntry(till.rig);
  ASSERT_EQ(closing.kind, "shift-close");
  ExpectLinesInOrder(cut.Lines(), {
                                      Centre("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"),
                                      Row("СМЕНА:", "6"),
                                      Row("НДС ПРИХОДА", "=22.00"),
                                      Row("НДС ВОЗВРАТА ПРИХОДА", "=11.00"),
                                      Row("ЧЕКОВ ЗА СМЕНУ:", "2"),
                                      Row("ФД ЗА СМЕНУ:", "4"),
                                      Row("НЕПЕРЕДАННЫХ ФД:", "4"),
                                      Row("ФД НЕ ПЕРЕДАН С:", firstUnsent),
                                      Row("ФФД:", "1.2"),
                                      Row("ФН:", "9999078900012345"),
                                      Row("ФД:", std::to_string(closing.number)),
                                      Row("ФП:", closing.Field("fp")),
                                      "",
                                  });
  till.rig.State().tape.SetListener(nullptr);
}

// The printer's other documents: the shift opening with the storage's
// part and the format, a report and a cash operation, each with the paper
// fed on before the cut.
TEST(Printout, OtherDocumentsEndWithTheirDetailsAndAFeed) {
  Bytes amount;
  PutLE(amount, 5000, 5);
  const struct {
    const char* name;
    uint16_t code;
    Bytes params;
    std::vector<std::string> lines;
  } cases[] = {
      {"shift opening",
       0xE0,
       {},
       {Centre("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"), Row("ФФД:", "1.2"), Row("ФД:", "101"),
        Row("СМЕНА:", "6")}},
      {"X report", 0x40, {}, {Centre("ОТЧЕТ БЕЗ ГАШЕНИЯ"), Row("НДС ВОЗВРАТА ПРИХОДА", "=0.00")}},
      {"cash in", 0x50, amount, {Centre("ВНЕСЕНИЕ"), Row("СУММА", "=50.00")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    LastCut cut;
    rig.State().tape.SetListener(&cut);
    rig.State().mechanism.operationPrintMs = 0;
    rig.State().mechanism.reportPrintMs = 0;
    if (c.code != 0xE0) {
      ASSERT_EQ(rig.Execute(Request(0xE0, kAdmin))[1], 0x00);
    }
    ASSERT_EQ(rig.Execute(Request(c.code, kAdmin, c.params))[1], 0x00);
    const std::vector<std::string> printed = cut.Lines();
    ExpectLinesInOrder(printed, c.lines);
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(printed.end() - 3, printed.end()),
              std::vector<std::string>(3, ""))
        << "fed on before the cut";
    rig.State().tape.SetListener(nullptr);
  }
}

TEST(Printout, TheHeaderNamesTheOrganisationOfTheFiscalDocuments) {
  Rig rig;
  ASSERT_EQ(rig.Execute(Request(0x52, kAdmin))[1], 0x00);
  rig.clock.Advance(1000);
  const std::string header = rig.emu.Control("tape");
  EXPECT_NE(header.find(rig.State().tables.Text(tables::kFiscalStorage, 1, tables::kUserField)),
            std::string::npos)
      << header;
}

}  // namespace
}  // namespace tessan::emu::test
