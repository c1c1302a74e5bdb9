// The documents the printer makes itself, as a customer gets them: the
// registration's details, the items with their rates, the totals by rate and
// by form of payment, the cashier and the register, and the QR code of the
// fiscal data, which a phone reads off the picture of the paper.
#include <gtest/gtest.h>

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

// Keeps the last document the printer cut off.
struct LastCut : TapeListener {
  void DocumentCut(const std::vector<TapeItem>& document) override { items = document; }
  std::string Text() const {
    std::string text;
    for (const TapeItem& item : items)
      text += item.text + "\n";
    return text;
  }
  const TapeItem* Qr() const {
    for (const TapeItem& item : items) {
      if (item.kind == TapeItem::Kind::kBarcode && item.symbology == "QR") return &item;
    }
    return nullptr;
  }
  std::vector<TapeItem> items;
};

// What zbar reads in the whole document drawn as the paper shows it.
std::string ReadPaper(const std::vector<TapeItem>& document, const Fonts& fonts) {
  TapeRenderer renderer;
  std::string font, error;
  renderer.OpenDefault(font, error);  // without a font the text stays blank; the code does not
  const Bitmap page = renderer.Render(document, fonts);
  return tessan::test::ZbarRead(page.Width(), page.Height(), 20,
                                [&](int x, int y) { return page.At(x, y); });
}

tessan::test::JournalDocument LastJournalEntry(Rig& rig) {
  const std::vector<std::string> lines = Split(rig.emu.Control("journal 1"), '\n');
  return tessan::test::ParseJournalLine(lines.at(0));
}

TEST(Printout, ReceiptsCarryTheirDetailsAndTheQrCodeOfTheirFiscalData) {
  const struct {
    const char* name;
    uint8_t type;         // 8D
    const char* tag1021;  // the cashier the host names, or none
    std::vector<Pos> positions;
    std::map<int, uint64_t> payments;
    std::vector<std::string> shows;
  } cases[] = {
      {"a sale paid in cash and by card, two rates, the cashier named",
       0x00,
       "Петрова А.",
       {{.quantity = 2000000, .price = 3333, .sum = 6666, .name = "Морс"},
        {.taxByte = 0x02, .name = "Хлеб"}},
       {{1, 10000}, {2, 6666}},
       {"ООО \"РОМАШКА\"",
        "МЕСТО РАСЧЕТОВ:",
        "Кафе у дороги",
        "ИНН:",
        "7701234567",
        "КАССОВЫЙ ЧЕК",
        "ПРИХОД",
        "Морс",
        "2.000 x 33.33",
        "=66.66",
        "НДС 22%",
        "Хлеб",
        "НДС 10%",
        "ИТОГ",
        "=166.66",
        "НАЛИЧНЫМИ",
        "=100.00",
        "БЕЗНАЛИЧНЫМИ",
        "СУММА НДС 22%",
        "=12.02",
        "СУММА НДС 10%",
        "=9.09",
        "СНО:",
        "ОСН",
        "КАССИР:",
        "Петрова А.",
        "РН ККТ:",
        "0000000001012345",
        "ЗН ККТ:",
        "0000000000012345",
        "ЧЕК:",
        "ФН:",
        "9999078900012345",
        "ФД:",
        "ФП:",
        "СМЕНА:",
        "САЙТ ФНС:"}},
      {"a return of income without VAT, the operator as cashier",
       0x02,
       nullptr,
       {{.taxByte = 0x08, .operation = 2, .name = "Возврат"}},
       {{14, 10000}},
       {"ВОЗВРАТ ПРИХОДА", "БЕЗ НДС", "СУММА БЕЗ НДС", "=100.00", "ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)",
        "КАССИР:", "СИС.АДМИН"}},
      {"a correction receipt of an expense at 0 %",
       0x81,
       nullptr,
       {{.taxByte = 0x04, .operation = 3, .name = "Коррекция"}},
       {{2, 10000}},
       {"КАССОВЫЙ ЧЕК КОРРЕКЦИИ", "РАСХОД", "НДС 0%", "СУММА С НДС 0%", "=100.00", "ЧЕК:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Till till;
    LastCut cut;
    till.rig.State().tape.SetListener(&cut);
    for (const char* line : {"set organisation ООО \"РОМАШКА\"", "set place Кафе у дороги"})
      ASSERT_EQ(till.rig.emu.Control(line), "ok\n") << line;
    ASSERT_EQ(till.Open(c.type), 0x00);
    if (c.tag1021 != nullptr) {
      ASSERT_EQ(till.Error(0xFF0C, Tlv(1021, Utf8ToCp866(c.tag1021))), 0);
    }
    for (const Pos& p : c.positions)
      ASSERT_EQ(till.Add(p), 0x00);
    ASSERT_EQ(till.Close(c.payments)[0], 0x00);

    const std::string text = cut.Text();
    for (const std::string& shown : c.shows)
      EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    const tessan::test::JournalDocument made = LastJournalEntry(till.rig);
    const std::string fiscalData =
        tessan::test::QrOfJournal(made, till.rig.State().fn.number, std::stoi(made.Field("op")));
    const TapeItem* qr = cut.Qr();
    ASSERT_NE(qr, nullptr) << text;
    EXPECT_EQ(qr->text, fiscalData);
    EXPECT_EQ(ReadPaper(cut.items, till.rig.State().mechanism.fonts), fiscalData);
    till.rig.State().tape.SetListener(nullptr);
  }
}

}  // namespace
}  // namespace tessan::emu::test
