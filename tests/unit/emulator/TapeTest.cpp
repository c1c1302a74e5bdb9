// The printing commands on the paper tape: what each puts on which tape, in
// which font and at which size; how they answer while the printer prints,
// without paper and after new paper; the knife and the print status the
// driver polls before it; the header; the clock with its date confirmation;
// and the control channel's view of the tape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTestSupport.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/tape/TapeText.h"

namespace tessan::emu::test {
namespace {

struct Step {
  Bytes request;
  uint8_t error = 0x00;
};

Bytes Text(const std::string& utf8) {
  return ToBytes(Utf8ToCp1251(utf8));
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 4E: 64-byte lines into a buffer, from line `first`.
Bytes LoadLines(uint8_t buffer, uint16_t first, const std::vector<Bytes>& lines) {
  Bytes p{64};
  PutLE(p, first, 2);
  PutLE(p, lines.size(), 2);
  p.push_back(buffer);
  for (Bytes line : lines) {
    line.resize(64, 0);
    p.insert(p.end(), line.begin(), line.end());
  }
  return Request(0x4E, kAdmin, p);
}

// A graphics line with the dots at these positions black.
Bytes Dots(std::initializer_list<int> dots) {
  Bytes line(64, 0);
  for (int d : dots)
    line[static_cast<size_t>(d / 8)] |= static_cast<uint8_t>(1u << (d % 8));
  return line;
}

Bytes Qr(uint16_t length, uint8_t firstBlock, uint8_t version, uint8_t cell, uint8_t level,
         uint8_t align) {
  Bytes p{0x03};
  PutLE(p, length, 2);
  p.insert(p.end(), {firstBlock, version, 0, cell, 0, level, align});
  return Request(0xDE, kAdmin, p);
}

// '*' stands for any run of characters.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (WildcardMatch(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern[0] == text[0] && WildcardMatch(pattern.substr(1), text.substr(1));
}

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines)
    all += line + "\n";
  return all;
}

void RunSteps(Rig& rig, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Bytes answer = rig.Execute(steps[i].request);
    const size_t errorAt = steps[i].request[0] == 0xFF ? 2 : 1;
    ASSERT_GT(answer.size(), errorAt);
    EXPECT_EQ(answer[errorAt], steps[i].error) << "step " << i;
  }
}

TEST(Tape, EachPrintingCommandPutsItsLineOnTheTape) {
  const std::string fifty(50, 'x');
  std::vector<Bytes> blocks;
  const struct {
    const char* name;
    std::vector<Step> steps;
    // Lines of "tape items"; a line ending in '*' is matched by its beginning.
    std::vector<std::string> items;
  } cases[] = {
      {"normal text on the receipt tape",
       {{Request(0x17, kAdmin, Cat({0x02}, Text("Привет, мир")))}},
       {"R text 1 Привет, мир"}},
      {"bold text on both tapes",
       {{Request(0x12, kAdmin, Cat({0x03}, Text("Итог")))}},
       {"RC text 2 Итог"}},
      {"a font of the request, control tape only",
       {{Request(0x2F, kAdmin, Cat({0x01, 4}, Text("wide")))}},
       {"C text 4 wide"}},
      {"no such font", {{Request(0x2F, kAdmin, Cat({0x02, 10}, Text("x"))), 0x33}}, {}},
      // Font 1 holds 48 characters on 576 dots, font 2 (24 dots) 24.
      {"a long line wraps in its font",
       {{Request(0x17, kAdmin, Cat({0x02}, Text(fifty)))},
        {Request(0x2F, kAdmin, Cat({0x02, 2}, Text(std::string(30, 'y'))))}},
       {"R text 1 " + std::string(48, 'x'), "R text 1 xx", "R text 2 " + std::string(24, 'y'),
        "R text 2 yyyyyy"}},
      {"padding zeros end the text, control characters print as blanks",
       {{Request(0x17, kAdmin, Cat({0x02}, Bytes{'A', '\n', 'B', '\r', 0, 0}))}},
       {"R text 1 A B "}},
      {"an empty line and a feed",
       {{Request(0x17, kAdmin, {0x02})}, {Request(0x29, kAdmin, {0x02, 2})}},
       {"R text 1 ", "R text 1 ", "R text 1 "}},
      // Graphics-512: dot 0 and dot 511 of the first line, centred on the
      // 576-dot paper (32 dots either side).
      {"graphics loaded and printed",
       {{LoadLines(1, 0, {Dots({0, 511}), Dots({})})},
        {Request(0x4D, kAdmin, {1, 1, 0, 0, 2, 0, 0x02})}},
       {"R picture [graphics 512x2, ink 32-543]"}},
      {"graphics scaled twice as high",
       {{LoadLines(1, 5, {Dots({100})})}, {Request(0x4D, kAdmin, {2, 1, 5, 0, 1, 0, 0x03})}},
       {"RC picture [graphics 512x2, ink 132-132]"}},
      {"graphics past the buffer's end",
       {{LoadLines(1, 1199, {Dots({1}), Dots({2})}), 0x33},
        {Request(0x4D, kAdmin, {1, 1, 0xB0, 0x04, 1, 0, 0x02}), 0x33}},
       {}},
      // A logo comes from the picture buffer; C3 counts its lines from 1.
      {"a logo from the picture buffer",
       {{LoadLines(0, 0, {Dots({8}), Dots({9, 10})})},
        {LoadLines(1, 0, {Dots({400})})},
        {Request(0xC3, kAdmin, {1, 0, 2, 0, 0x02})}},
       {"R picture [logo 1-2 512x2, ink 40-42]"}},
      {"logo lines out of range",
       {{Request(0xC3, kAdmin, {0, 0, 2, 0, 0x02}), 0x33},
        {Request(0xC3, kAdmin, {1, 0, 0xB1, 0x04, 0x02}), 0x33},
        {Request(0xC3, kAdmin, {3, 0, 2, 0, 0x02}), 0x33}},
       {}},
      {"EAN-13 with its check digit",
       {{Request(0xC2, kAdmin,
                 [] {
                   Bytes v;
                   PutLE(v, 460123456789, 5);
                   return v;
                 }())}},
       {"R barcode [EAN-13 \"4601234567893\" *"}},
      {"EAN-13 of more than twelve digits",
       {{Request(0xC2, kAdmin, {0, 0x10, 0xA5, 0xD4, 0xE8}), 0x33}},
       {}},
      {"hardware Code-128",
       {{Request(0xCB, kAdmin, Cat({60, 2, '2', '8', '0'}, Text("ABC-123")))}},
       {"R barcode [Code-128 \"ABC-123\" *"}},
      {"hardware Code-39 without text",
       {{Request(0xCB, kAdmin, Cat({40, 1, '0', '4', '0'}, Text("CODE39")))}},
       {"R barcode [Code-39 \"CODE39\" *x40, *"}},
      {"hardware barcodes it cannot draw",
       {{Request(0xCB, kAdmin, Cat({60, 2, '2', '9', '0'}, Text("1"))), 0x33},
        {Request(0xCB, kAdmin, Cat({60, 2, '5', '8', '0'}, Text("1"))), 0x33},
        {Request(0xCB, kAdmin, Cat({60, 2, '2', '2', '0'}, Text("12A"))), 0x33},
        {Request(0xCB, kAdmin, Cat({60, 9, '2', '8', '0'}, Text(std::string(40, 'W')))), 0x33},
        // Refused before libzint draws half a gigabyte of it.
        {Request(0xCB, kAdmin, Cat({255, 255, '3', '8', '0'}, Text(std::string(200, 'W')))), 0x33}},
       {}},
      // 130 bytes in three blocks from block 5, left, centre and right.
      {"QR codes of loaded data",
       {{Request(0xDD, kAdmin, Cat({0, 5}, Text(std::string(64, 'a'))))},
        {Request(0xDD, kAdmin, Cat({0, 6}, Text(std::string(64, 'b'))))},
        {Request(0xDD, kAdmin, Cat({0, 7}, Text("cc")))},
        {Qr(130, 5, 0, 4, 1, 0)},
        {Qr(64, 6, 0, 4, 1, 2)},
        {Qr(130, 5, 1, 4, 3, 1), 0x33}},  // version 1 holds 7 bytes at 30 %
       {"R barcode [QR \"" + std::string(64, 'a') + std::string(64, 'b') + "cc\" *, ink 0-*",
        "R barcode [QR \"" + std::string(64, 'b') + "\" *, ink *-575]"}},
      {"QR codes it cannot print",
       {{Request(0xDD, kAdmin, Cat({1, 0}, Text("x"))), 0x33},
        {Request(0xDD, kAdmin, Cat({0, 128}, Text("x"))), 0x33},
        {Request(0xDD, kAdmin, Cat({0, 0}, Text(std::string(65, 'x')))), 0x33},
        {Request(0xDD, kAdmin, Cat({0, 0}, Text("short")))},
        {Qr(70, 0, 0, 4, 1, 1), 0x33},  // block 1 was never loaded
        {Qr(5, 0, 0, 4, 7, 1), 0x33},   // no such correction level
        {Qr(5, 0, 0, 40, 1, 1), 0x33},  // cells too large
        {Qr(5, 0, 1, 3, 3, 9), 0x33}},  // no such alignment
       {}},
      {"a cut",
       {{Request(0x17, kAdmin, Cat({0x02}, Text("a")))}, {Request(0x25, kAdmin, {0x01})}},
       {"R text 1 a", "R cut"}},
      {"the header, centred in font 1",
       {{Request(0x52, kAdmin)}},
       {"R text 1 " + std::string(15, ' ') + "ООО \"ТЕССАН-ТЕСТ\"",
        "R text 1 " + std::string(11, ' ') + "г. Москва, ул. Тестовая, 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    RunSteps(rig, c.steps);
    const std::vector<std::string> items = ControlLines(rig, "tape items");
    ASSERT_EQ(items.size(), c.items.size()) << Join(items);
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(WildcardMatch(c.items[i], items[i])) << c.items[i] << "\n" << items[i];
  }
}

// Lines go into the print buffer while a print runs; the knife and the
// header wait for it. Without paper, or with new paper waiting for B0,
// nothing prints. D1 tells the driver when the knife may cut.
TEST(Tape, PrintingCommandsWhilePrintingAndWithoutPaper) {
  const Bytes text = Request(0x17, kAdmin, Cat({0x02}, Text("line")));
  const Bytes graphics = Request(0x4D, kAdmin, {1, 1, 0, 0, 1, 0, 0x02});
  const Bytes ean = Request(0xC2, kAdmin, {1, 0, 0, 0, 0});
  const Bytes header = Request(0x52, kAdmin);
  const Bytes cut = Request(0x25, kAdmin, {0x01});
  const struct {
    const char* name;
    std::vector<std::string> setup;
    std::vector<Step> steps;
    bool printFinished;  // D1 byte 10 bit 0
    size_t onTape;
  } cases[] = {
      {"idle", {}, {{text}, {graphics}, {ean}, {cut}}, true, 4},
      {"printing",
       {"set printing 500"},
       {{text}, {graphics}, {ean}, {header, 0x50}, {cut, 0x50}},
       false,
       3},
      {"no paper",
       {"set paper 0"},
       {{text, 0x6B}, {graphics, 0x6B}, {ean, 0x6B}, {header, 0x6B}, {cut, 0x6B}},
       true,
       0},
      {"new paper waits for B0",
       {"set printing 500", "set paper 0", "set paper 1"},
       {{text, 0x58}, {graphics, 0x58}, {ean, 0x58}, {header, 0x58}, {cut, 0x58}},
       false,
       0},
      // Table 17 field 7: nothing goes on paper, nothing is refused for it.
      {"documents not printed",
       {"table 17 1 7 1", "set paper 0"},
       {{text}, {graphics}, {ean}, {header}, {cut}},
       true,
       0},
      {"a model without barcodes",
       {"set barcode-commands 0"},
       {{ean, 0x37},
        {Request(0xCB, kAdmin, Cat({60, 2, '0', '8', '0'}, Text("1"))), 0x37},
        {Request(0xDD, kAdmin, Cat({0, 0}, Text("1")))},
        {Qr(1, 0, 0, 3, 0, 1), 0x37},
        {text}},
       true,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    for (const std::string& line : c.setup)
      ControlLines(rig, line);
    RunSteps(rig, c.steps);
    const Bytes status = rig.Execute(Request(0xD1, kAdmin));
    ASSERT_EQ(status.size(), 12u);
    EXPECT_EQ(status[1], 0x00);
    EXPECT_EQ((status[11] & 0x01) != 0, c.printFinished);
    EXPECT_EQ(rig.State().tape.Items().size(), c.onTape);
  }
}

// The header is a print: D1 reports it running and the knife waits for its end.
TEST(Tape, KnifeWaitsForTheHeaderToBePrinted) {
  Rig rig;
  ASSERT_EQ(rig.emu.Control("set print-ms 200"), "ok\n");
  const Bytes cut = Request(0x25, kAdmin, {0x00});
  RunSteps(rig, {{Request(0x52, kAdmin)}, {cut, 0x50}});
  EXPECT_EQ(rig.Execute(Request(0xD1, kAdmin))[11] & 0x01, 0);
  rig.clock.Advance(200);
  EXPECT_EQ(rig.Execute(Request(0xD1, kAdmin))[11] & 0x01, 1);
  RunSteps(rig, {{cut}, {Request(0x25, kAdmin, {0x02}), 0x33}});
  EXPECT_EQ(ControlLines(rig, "tape all").back(), "--- cut ---");
}

// 22 gives the date and waits for it in mode 6; 23 repeats it and the
// clock changes only when both agree. 21 sets the time of day.
TEST(Tape, ClockWithItsDateConfirmation) {
  const Bytes date = Request(0x22, kAdmin, {28, 2, 27});
  const struct {
    const char* name;
    std::vector<std::string> setup;
    std::vector<Step> steps;
    const char* clock;  // the printer's clock afterwards
    uint8_t mode;
  } cases[] = {
      {"date confirmed",
       {},
       {{date}, {Request(0x23, kAdmin, {28, 2, 27})}},
       "2027-02-28T12:00:00",
       4},
      {"another date in the confirmation",
       {},
       {{date}, {Request(0x23, kAdmin, {1, 3, 27}), 0x33}},
       "2026-12-05T12:00:00",
       4},
      {"a confirmation of nothing",
       {},
       {{Request(0x23, kAdmin, {28, 2, 27}), 0x73}},
       "2026-12-05T12:00:00",
       4},
      {"not a date", {}, {{Request(0x22, kAdmin, {29, 2, 27}), 0x33}}, "2026-12-05T12:00:00", 4},
      {"an open shift keeps its day",
       {"set shift-open 1"},
       {{date, 0x73}},
       "2026-12-05T12:00:00",
       2},
      {"time of day", {}, {{Request(0x21, kAdmin, {23, 59, 58})}}, "2026-12-05T23:59:58", 4},
      {"not a time", {}, {{Request(0x21, kAdmin, {24, 0, 0}), 0x33}}, "2026-12-05T12:00:00", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    for (const std::string& line : c.setup)
      ControlLines(rig, line);
    RunSteps(rig, c.steps);
    EXPECT_EQ(rig.emu.Control("get clock"), std::string(c.clock) + "\nok\n");
    EXPECT_EQ(rig.State().ModeNumber(), c.mode);
  }
  // Between the two the printer says it waits for the confirmation.
  Rig rig;
  RunSteps(rig, {{date}});
  EXPECT_EQ(rig.Execute(Request(0x11, kAdmin))[1 + 14], modes::kDateToConfirm);
}

// The control channel's views of the tape, and a reset that clears it.
TEST(Tape, ControlChannelShowsTheTape) {
  Rig rig;
  RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x03}, Text("первый")))},
                 {Request(0x25, kAdmin, {0x01})},
                 {Request(0x12, kAdmin, Cat({0x02}, Text("второй")))},
                 {Request(0x17, kAdmin, Cat({0x01}, Text("журнал")))},
                 {LoadLines(1, 0, {Dots({0})})},
                 {Request(0x4D, kAdmin, {1, 1, 0, 0, 1, 0, 0x02})}});
  EXPECT_EQ(rig.emu.Control("tape"), "второй\n[graphics 512x1, ink 32-32]\nok\n");
  EXPECT_EQ(rig.emu.Control("tape all"),
            "первый\n--- cut ---\nвторой\n[graphics 512x1, ink 32-32]\nok\n");
  EXPECT_EQ(rig.emu.Control("tape control"), "первый\nжурнал\nok\n");
  EXPECT_EQ(rig.State().tape.CurrentReceiptText(), (std::vector<std::string>{"второй"}));
  EXPECT_EQ(rig.emu.Control("tape nonsense").rfind("error: ", 0), 0u);
  // Printed text never ends the reply early.
  RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x02}, Text("ok")))},
                 {Request(0x17, kAdmin, Cat({0x02}, Text("error: none")))}});
  EXPECT_EQ(rig.emu.Control("tape"),
            "второй\n[graphics 512x1, ink 32-32]\n ok\n error: none\nok\n");

  EXPECT_EQ(rig.emu.Control("tape clear"), "ok\n");
  EXPECT_EQ(rig.emu.Control("tape all"), "ok\n");
  RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x02}, Text("x")))}});
  EXPECT_EQ(rig.emu.Control("reset state"), "ok\n");
  EXPECT_EQ(rig.emu.Control("tape items"), "ok\n");
}

// Whoever listens hears every cut with its document, also after a reset;
// the tape keeps only so many documents.
TEST(Tape, CutsReachTheListenerAndTheTapeStaysBounded) {
  struct Listener : TapeListener {
    std::vector<std::vector<std::string>> documents;
    void DocumentCut(const std::vector<TapeItem>& document) override {
      std::vector<std::string> lines;
      lines.reserve(document.size());
      for (const TapeItem& item : document)
        lines.push_back(TapeLine(item));
      documents.push_back(lines);
    }
  } listener;
  Rig rig;
  rig.State().tape.SetListener(&listener);
  const Bytes cut = Request(0x25, kAdmin, {0x01});
  RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x03}, Text("a")))},
                 {Request(0x17, kAdmin, Cat({0x01}, Text("control only")))},
                 {cut},
                 {cut}});
  ASSERT_EQ(rig.emu.Control("reset state"), "ok\n");
  RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x02}, Text("b")))}, {cut}});
  EXPECT_EQ(listener.documents, (std::vector<std::vector<std::string>>{{"a"}, {}, {"b"}}));

  for (size_t i = 0; i < kTapeMaxDocuments + 5; ++i)
    RunSteps(rig, {{Request(0x17, kAdmin, Cat({0x02}, Text(std::to_string(i))))}, {cut}});
  const std::deque<TapeItem>& items = rig.State().tape.Items();
  EXPECT_EQ(items.size(), 2 * kTapeMaxDocuments);
  EXPECT_EQ(items.front().text, "5");
  rig.State().tape.SetListener(nullptr);
}

}  // namespace
}  // namespace tessan::emu::test
