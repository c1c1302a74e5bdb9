// The fiscal engine: positions as the storage accepts them, VAT per rate,
// change and rounding at the close, the registers a sale, a return and the
// cash operations leave, the Z report's reset, the journal and finding a
// document again (FF0A), the correction receipts and marking.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "EmuTestSupport.h"
#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/commands/Command.h"
#include "core/model/state/Registers.h"

namespace tessan::emu::test {
namespace {

// The storage takes a position when its sum is price times quantity to the
// kopeck, of the receipt's operation, with a known rate, kind and method.
TEST(Positions, CheckedAsTheStorageChecksThem) {
  // Each case adds one position to a freshly opened receipt. Quantity is scaled by 1000000, so
  // 2000000 prints as 2.000, and prices and sums are in kopecks.
  const struct {
    const char* name;
    Pos position;
    uint8_t error;
    uint64_t sum;  // as registered
  } cases[] = {
      {"exact", {}, 0x00, 10000},
      {"3 x 34.00 cannot make 100.00", {3000000, 3400, 10000}, 0x33, 0},
      {"2 x 33.33 = 66.66", {2000000, 3333, 6666}, 0x00, 6666},
      {"half a kopeck off: 0.5 x 10.01 = 5.00", {500000, 1001, 500}, 0x00, 500},
      {"the printer computes the sum", {1500000, 333, 0xFFFFFFFFFFull}, 0x00, 500},
      {"no quantity", {0, 100, 0}, 0x33, 0},
      {"a return in a sale", {.operation = 2}, 0x49, 0},
      {"department 17", {.department = 17}, 0x63, 0},
      {"no rate", {.taxByte = 0x00}, 0x33, 0},
      {"two rates", {.taxByte = 0x03}, 0x33, 0},
      {"payment method 0", {.method = 0}, 0x33, 0},
      {"item kind 28", {.kind = 28}, 0x33, 0},
      {"item kind 33", {.kind = 33}, 0x00, 10000},
  };
  // Each case gets a new Till, so every position goes into an empty receipt and a refusal cannot
  // carry over into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Till till;
    ASSERT_EQ(till.Open(), 0x00);
    EXPECT_EQ(till.Add(c.position), c.error);
    // An accepted position leaves exactly one entry, holding the sum the storage registered. For
    // example, 1.5 x 3.33 = 4.995 becomes 500 when the all-ones five-byte sum asks the printer to
    // compute it.
    if (c.error == 0) {
      ASSERT_EQ(till.rig.State().receipt->positions.size(), 1u);
      EXPECT_EQ(till.rig.State().receipt->positions[0].sum, c.sum);
    } else {
      // A refused position adds nothing to the receipt.
      EXPECT_TRUE(till.rig.State().receipt->positions.empty());
    }
  }

  // This till has no receipt open, for the checks that depend on state rather than on the position
  // itself.
  Till till;
  EXPECT_EQ(till.Add({}), 0x55) << "no receipt open";
  // Lowering the format version through the control channel narrows the accepted item kinds: 32 is
  // refused under it while 26 still passes.
  ASSERT_EQ(till.rig.emu.Control("set ffd 3"), "ok\n");
  ASSERT_EQ(till.Open(), 0x00);
  EXPECT_EQ(till.Add({.kind = 32}), 0x33) << "kind 32 came with FFD 1.2";
  EXPECT_EQ(till.Add({.kind = 26}), 0x00);
}

// The receipt type is checked first; the shift's own state is then varied through the control
// channel.
TEST(Positions, ReceiptsOpenOnlyInAnOpenShift) {
  Till till;
  EXPECT_EQ(till.Open(0x04), 0x33) << "no such receipt type";
  ASSERT_EQ(till.Open(0x02), 0x00);
  EXPECT_EQ(till.rig.State().mode, 0x28) << "mode 8, a sale return";
  // A second Open is refused while the return is still open. The open return accepts a position
  // whose operation 2 matches it.
  EXPECT_EQ(till.Open(), 0x4A);
  EXPECT_EQ(till.Add({.operation = 2}), 0x00);
  // 0x88 cancels the open receipt and leaves the shift open, as the mode check below shows.
  ASSERT_EQ(till.Error(0x88), 0x00);
  EXPECT_EQ(till.rig.State().mode, modes::kShiftOpen);

  // Forcing mode 3 makes Open fail with the code the test gives for a shift over 24 hours;
  // clearing shift-open then gives a different refusal.
  ASSERT_EQ(till.rig.emu.Control("set mode 3"), "ok\n");
  EXPECT_EQ(till.Open(), 0x4E) << "a shift over 24 hours";
  ASSERT_EQ(till.rig.emu.Control("set shift-open 0"), "ok\n");
  EXPECT_EQ(till.Open(), 0x3D);
}

// VAT is worked out per receipt and rate from the positions' sums, as the
// rate table of the firmware has it.
TEST(Close, VatPerRate) {
  // rates picks the VAT table through "set vat-rates"; taxByte is the position's rate bit, and vat
  // is the expected VAT in kopecks for the whole receipt.
  const struct {
    const char* rates;
    uint8_t taxByte;
    std::vector<uint64_t> sums;
    uint64_t vat;
  } cases[] = {
      {"all", 0x01, {12200}, 2200},  // 22 %
      {"all", 0x01, {10000}, 1803},  // 18.032...
      {"all", 0x01, {3, 3, 3}, 2},   // the receipt's 1.62 kopecks, not 3 x 0.54
      {"all", 0x02, {11000}, 1000},  // 10 %
      {"all", 0x04, {5000}, 0},      // 0 %
      {"all", 0x08, {5000}, 0},      // without VAT
      {"all", 0x10, {12200}, 2200},  // 22/122
      {"all", 0x20, {11000}, 1000},  // 10/110
      {"all", 0x81, {10500}, 500},   // 5 %
      {"all", 0x82, {10700}, 700},   // 7 %
      {"all", 0x84, {105}, 5},       // 5/105
      {"all", 0x90, {12200}, 2200},  // the 22 % of the second bank
      {"old", 0x01, {12000}, 2000},  // 20 % in the old firmware
  };
  // The trace names the rates and the tax byte together, since many cases share the same rates.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rates << " " << HexU(c.taxByte, 2));
    Till till;
    ASSERT_EQ(till.rig.emu.Control(std::string("set vat-rates ") + c.rates), "ok\n");
    ASSERT_EQ(till.Open(), 0x00);
    // Each sum is added as one position of quantity 1.000, so price equals sum. The cash payment
    // equals their total, so the close gives no change.
    uint64_t total = 0;
    for (uint64_t sum : c.sums) {
      ASSERT_EQ(till.Add({.quantity = 1000000, .price = sum, .sum = sum, .taxByte = c.taxByte}),
                0x00);
      total += sum;
    }
    ASSERT_EQ(till.Close({{1, total}})[0], 0x00);
    // VAT is read from the last journal entry, keyed by tax byte. For example, 10000 with 22 %
    // included gives 10000 x 22 / 122 = 1803.28, stored as 1803.
    EXPECT_EQ(till.Entries().back().figures.vatByTaxByte.at(c.taxByte), c.vat);
  }
  // With the old table, the tax bytes 0x90 and 0x81 that pass above are refused already at the
  // position.
  Till old;
  ASSERT_EQ(old.rig.emu.Control("set vat-rates old"), "ok\n");
  ASSERT_EQ(old.Open(), 0x00);
  EXPECT_EQ(old.Add({.taxByte = 0x90}), 0x33) << "no 22 % rate in this firmware";
  EXPECT_EQ(old.Add({.taxByte = 0x81}), 0x33) << "no 5 % rate either";
}

// The close: payments against the total after rounding, change from cash
// only, and the refusals that leave the receipt open.
TEST(Close, ChangeRoundingAndRefusals) {
  // positions is the sum of the single position; total and change are checked only when error is
  // 0x00.
  const struct {
    const char* name;
    uint64_t positions;
    std::map<int, uint64_t> payments;
    uint8_t rounding;
    uint8_t taxation;
    uint8_t error;
    uint64_t total;
    uint64_t change;
  } cases[] = {
      {"cash with change", 10000, {{1, 15000}}, 0, 0x01, 0x00, 10000, 5000},
      {"rounding 45", 10045, {{1, 10000}}, 45, 0x01, 0x00, 10000, 0},
      {"card and cash", 10000, {{2, 6000}, {1, 5000}}, 0, 0x01, 0x00, 10000, 1000},
      {"prepayment and credit", 10000, {{14, 3000}, {15, 7000}}, 0, 0x01, 0x00, 10000, 0},
      {"card above the total", 10000, {{2, 12000}}, 0, 0x01, 0x4D, 0, 0},
      {"a kopeck short", 10000, {{1, 9999}}, 0, 0x01, 0x45, 0, 0},
      {"rounding of a rouble", 10000, {{1, 10000}}, 100, 0x01, 0x33, 0, 0},
      {"rounding above the total", 50, {{1, 0}}, 60, 0x01, 0x5F, 0, 0},
      {"two taxation systems", 10000, {{1, 10000}}, 0, 0x03, 0x35, 0, 0},
      {"a system not registered", 10000, {{1, 10000}}, 0, 0x04, 0x35, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Till till;
    ASSERT_EQ(till.Open(), 0x00);
    ASSERT_EQ(till.Add({.quantity = 1000000, .price = c.positions, .sum = c.positions}), 0x00);
    // The journal length taken before the close lets a refused close be shown to add no entry.
    const size_t before = till.Entries().size();
    const Bytes answer = till.Close(c.payments, c.rounding, c.taxation);
    ASSERT_EQ(answer[0], c.error);
    // After a refusal the receipt stays in document-open mode, so the host can send the close
    // again.
    if (c.error != 0) {
      EXPECT_EQ(till.Entries().size(), before);
      EXPECT_EQ(till.rig.State().ModeNumber(), modes::kDocumentOpen) << "still open";
      continue;
    }
    // The 19-byte answer is little-endian: change in bytes 1..5, document number in 6..9 and
    // fiscal sign in 10..13. For example, 15000 cash on 10000 gives change 5000.
    ASSERT_EQ(answer.size(), 19u);
    EXPECT_EQ(Le(answer, 1, 5), c.change);
    const JournalEntry& e = till.Entries().back();
    EXPECT_EQ(Le(answer, 6, 4), e.number);
    EXPECT_EQ(Le(answer, 10, 4), e.sign);
    EXPECT_EQ(e.figures.total, c.total);
    EXPECT_EQ(e.figures.change, c.change);
    EXPECT_EQ(till.rig.State().ModeNumber(), modes::kShiftOpen);
  }
  // A receipt without positions is refused at the close, even with a zero payment.
  Till empty;
  ASSERT_EQ(empty.Open(), 0x00);
  EXPECT_EQ(empty.Close({{1, 0}})[0], 0x8E) << "no positions";
}

// Takings by operation and payment group, VAT by operation and rate
// group, the drawer and the grand total; then the Z report.
TEST(Registers, SalesReturnsCashAndTheZReport) {
  // The loop runs twice. When table 1 1 2 is set to 0, drawer register 241 survives the Z report;
  // otherwise the report zeroes it.
  for (bool zeroDrawer : {true, false}) {
    SCOPED_TRACE(zeroDrawer ? "the Z report zeroes the drawer" : "the drawer keeps its cash");
    Till till;
    if (!zeroDrawer) {
      ASSERT_EQ(till.rig.emu.Control("table 1 1 2 0"), "0\nok\n");
    }
    ASSERT_EQ(till.Open(), 0x00);
    ASSERT_EQ(till.Add({.quantity = 1000000, .price = 12200, .sum = 12200}), 0x00);
    // 10000 + 3000 + 200 = 13200 against 12200 leaves 1000 change, taken from cash, so cash
    // register 193 ends at 9000.
    ASSERT_EQ(till.Close({{1, 10000}, {2, 3000}, {14, 200}})[0], 0x00);  // 1000 change
    // The return receipt's position needs operation 2 to match the receipt type.
    ASSERT_EQ(till.Open(0x02), 0x00);
    ASSERT_EQ(till.Add({.quantity = 1000000, .price = 2200, .sum = 2200, .operation = 2}), 0x00);
    ASSERT_EQ(till.Close({{1, 2200}})[0], 0x00);
    // Opening an empty sale and cancelling it counts one voided sale in counter 179.
    ASSERT_EQ(till.Open(), 0x00);
    ASSERT_EQ(till.Error(0x88), 0x00);

    EXPECT_EQ(till.Cash(193), 9000u) << "sale, cash less change";
    EXPECT_EQ(till.Cash(197), 3000u) << "sale, electronic";
    EXPECT_EQ(till.Cash(201), 200u) << "sale, prepayment";
    EXPECT_EQ(till.Cash(195), 2200u) << "sale return, cash";
    EXPECT_EQ(till.Cash(225), 2200u) << "VAT of sales at 22 %";
    // The VAT of the 2200 return at 22 % included is 2200 x 22 / 122 = 396.72, rounded to 397.
    EXPECT_EQ(till.Cash(227), 397u) << "VAT of sale returns at 22 %";
    // The drawer holds 9000 cash from the sale less 2200 cash returned, which is 6800.
    EXPECT_EQ(till.Cash(241), 6800u) << "the drawer";
    EXPECT_EQ(till.Cash(244), 10000u) << "12200 sold, 2200 returned";
    EXPECT_EQ(till.Count(144), 1u);
    EXPECT_EQ(till.Count(146), 1u);
    EXPECT_EQ(till.Count(179), 1u) << "one voided sale";

    // Amounts are five little-endian bytes in kopecks: 0x1388 is 5000, and {0x10, 0x27, ...} is
    // 10000.
    const Bytes amount5000{0x88, 0x13, 0, 0, 0};
    // Taking 100.00 out of 68.00 is refused. 50.00 in and then 50.00 out leaves the drawer at
    // 6800, and a zero amount in is refused.
    EXPECT_EQ(till.Run(0x51, {0x10, 0x27, 0, 0, 0})[0], 0x46) << "100.00 out of 68.00";
    ASSERT_EQ(till.Error(0x50, amount5000), 0x00);
    ASSERT_EQ(till.Error(0x51, amount5000), 0x00);
    EXPECT_EQ(till.Run(0x50, {0, 0, 0, 0, 0})[0], 0x33);
    EXPECT_EQ(till.Cash(241), 6800u);
    EXPECT_EQ(till.Cash(242), 5000u);
    EXPECT_EQ(till.Cash(243), 5000u);

    // 0x41 starts the Z report. Only after Model().Advance() lets the print finish does the shift
    // close and the registers reset.
    ASSERT_EQ(till.Error(0x41), 0x00);
    till.rig.emu.Model().Advance();  // the report is through: the shift closes
    EXPECT_EQ(till.rig.State().ModeNumber(), modes::kShiftClosed);
    for (uint8_t reg : {193, 195, 197, 201, 225, 227, 242, 243})
      EXPECT_EQ(till.Cash(reg), 0u) << int{reg};
    EXPECT_EQ(till.Count(144), 0u);
    EXPECT_EQ(till.Count(179), 0u);
    EXPECT_EQ(till.Cash(241), zeroDrawer ? 0u : 6800u);
    // Grand total 244 keeps 12200 - 2200 = 10000 across the reset, while the shift registers and
    // counters return to 0.
    EXPECT_EQ(till.Cash(244), 10000u) << "never reset";
    const JournalEntry& closing = till.Entries().back();
    // The latest journal line is shift-close document 104, with its time, sign, shift 6 and the
    // shift's two receipts.
    EXPECT_EQ(till.Journal(),
              Format("104 shift-close %s fp=%u shift=6 receipts=2\n",
                     FormatDateTime("yyyy-mm-ddThh:nn", closing.time).c_str(), closing.sign));
  }
}

// One line per document in the journal; FF0A finds the document again with
// what the driver reads of it; the archive holds it as TLV.
TEST(Journal, LinesAndTheDocumentFoundByNumber) {
  Till till;
  ASSERT_EQ(till.Open(), 0x00);
  // The name contains quotes so that the journal's escaping of them can be checked.
  ASSERT_EQ(till.Add({.quantity = 2000000, .price = 3333, .sum = 6666, .name = "Морс \"клюква\""}),
            0x00);
  // FF4D attaches tag 2108 to the position added last, here the first one; the journal shows it as
  // tags=2108 on that position.
  ASSERT_EQ(till.Error(0xFF4D, Tlv(2108, std::string(1, '\0'))), 0x00);
  ASSERT_EQ(till.Add({.quantity = 1000000,
                      .price = 3334,
                      .sum = 3334,
                      .taxByte = 0x02,
                      .department = 2,
                      .method = 3,
                      .kind = 10,
                      .name = "Аванс"}),
            0x00);
  // Tag 1008 accepts a telephone number. Text that is neither a telephone nor an address is
  // refused, and so is a TLV whose declared length 9 runs past the single byte that follows.
  ASSERT_EQ(till.Error(0xFF0C, Tlv(1008, "+79001234567")), 0x00);
  EXPECT_EQ(till.Error(0xFF0C, Tlv(1008, "кто-то")), 0x33) << "neither a telephone nor an address";
  EXPECT_EQ(till.Error(0xFF0C, {0xF0, 0x03, 9, 0, 'x'}), 0x33) << "a length past the end";
  // The subtotal from 0x89, at bytes 2..6, is 6666 + 3334 = 10000 before rounding.
  const Bytes subtotal = till.Run(0x89);
  EXPECT_EQ(Le(subtotal, 2, 5), 10000u);
  // Rounding 45 brings the total to 9955, paid as 49.10 + 50.45. The VAT is 6666 x 22 / 122 =
  // 12.02 and 3334 x 10 / 110 = 3.03.
  const Bytes closed = till.Close({{1, 4910}, {2, 5045}}, 45);
  ASSERT_EQ(closed[0], 0x00);
  const JournalEntry& e = till.Entries().back();
  const std::string time = FormatDateTime("yyyy-mm-ddThh:nn", e.time);
  EXPECT_EQ(
      till.Journal(),
      Format("102 receipt %s fp=%u shift=6 n=1 op=1 total=99.55 rounding=0.45 change=0.00 "
             "taxation=1 pay=1:49.10,2:50.45 vat=01:12.02,02:3.03 positions=2 tags=1008 "
             "[1 2.000 x 33.33 = 66.66 tax=01 dept=1 method=4 kind=1 \"Морс \\\"клюква\\\"\" "
             "tags=2108] [1 1.000 x 33.34 = 33.34 tax=02 dept=2 method=3 kind=10 \"Аванс\"]\n",
             time.c_str(), e.sign));
  // The first of the last two journal lines is shift opening 101, stamped in the same minute as
  // the receipt.
  EXPECT_EQ(till.Journal(2).rfind("101 shift-open " + time, 0), 0u);

  // FF0A takes the document number as four little-endian bytes.
  const auto find = [&](uint32_t number) {
    Bytes params;
    PutLE(params, number, 4);
    return till.Run(0xFF0A, params);
  };
  Bytes found = find(102);
  // The 22-byte answer holds the type at byte 1, the OFD state at 2, the time at 3..7, the number
  // at 8..11, the sign at 12..15, the operation at 16 and the total at 17..21.
  ASSERT_EQ(found.size(), 22u);
  EXPECT_EQ(found[1], 3) << "a receipt";
  EXPECT_EQ(found[2], 0) << "not yet with the OFD";
  Bytes when;
  PutFnDateTime(when, e.time);
  EXPECT_EQ(Bytes(found.begin() + 3, found.begin() + 8), when);
  EXPECT_EQ(Le(found, 8, 4), 102u);
  EXPECT_EQ(Le(found, 12, 4), Le(closed, 10, 4)) << "the close's fiscal sign";
  EXPECT_EQ(Le(found, 12, 4), till.rig.State().fn.SignOf(102));
  EXPECT_EQ(found[16], 1);
  EXPECT_EQ(Le(found, 17, 5), 9955u);
  // Setting the unsent count to zero makes the storage report the document as acknowledged.
  ASSERT_EQ(till.rig.emu.Control("set ofd-unsent 0"), "ok\n");
  EXPECT_EQ(find(102)[2], 1) << "acknowledged by the OFD";
  found = find(101);
  EXPECT_EQ(found[1], 2);
  // For a shift opening, bytes 16..17 hold the shift number instead of the operation.
  EXPECT_EQ(Le(found, 16, 2), 6u) << "the shift it opened";
  // An unknown document number gives a one-byte answer.
  EXPECT_EQ(find(999), Bytes{0x08});

  // The archive's copy: the structures the receipt is made of, in order.
  const auto parts = SplitTlvs(till.rig.State().fn.archive.documents.at(102).tlv);
  // The test stops here if the stored TLV does not split into structures.
  ASSERT_TRUE(parts);
  std::vector<uint16_t> tags;
  for (const auto& [tag, whole] : *parts)
    tags.push_back(tag);
  // The registration's tags that the paper prints come after the
  // receipt's own, the cashier among them when the host named none.
  EXPECT_EQ(tags, (std::vector<uint16_t>{1012, 1040, 1041, 1038, 1042, 1054, 1055, 1048, 1018, 1037,
                                         1009, 1187, 1013, 1209, 1046, 1017, 1117, 1060, 1021, 1059,
                                         1059, 1020, 1031, 1081, 1102, 1103, 1008, 1077}));

  // And on paper.
  const std::vector<std::string> tape = till.rig.State().tape.CurrentReceiptText();
  // After the close the current receipt text is empty because the document was cut; the tape's
  // items still hold its lines.
  EXPECT_TRUE(tape.empty()) << "cut after the receipt";
  bool printed = false;
  for (const TapeItem& item : till.rig.State().tape.Items())
    printed = printed || item.text.find("ФД:") != std::string::npos;
  EXPECT_TRUE(printed);
}

TEST(Corrections, OlderFormAndCorrectionReceipts) {
  Till till;
  // FF4A: type, sign, total, cash, electronic, 3 others, 6 VAT sums, taxation.
  const auto figures = [](uint64_t total, uint64_t cash, uint64_t card) {
    // The figures are two leading bytes, then twelve five-byte sums, then the taxation byte. Only
    // the first VAT sum is set, to 2500, which the journal shows as vat=01:25.00.
    Bytes b{0x01, 0x01};
    for (uint64_t v : {total, cash, card, uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{2500},
                       uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{0}}) {
      PutLE(b, v, 5);
    }
    b.push_back(0x01);
    return b;
  };
  // FF4A is refused until FF35 has been sent.
  EXPECT_EQ(till.Run(0xFF4A, figures(15000, 10000, 5000))[0], 0x02) << "no FF35 before";
  ASSERT_EQ(till.Error(0xFF35), 0x00);
  ASSERT_EQ(till.Error(0xFF0C, Tlv(1177, "ревизия")), 0x00);
  // 100.00 + 40.00 falls short of 150.00, and 100.00 + 60.00 goes over it on the electronic side;
  // each is refused with its own code.
  EXPECT_EQ(till.Run(0xFF4A, figures(15000, 10000, 4000))[0], 0x45);
  EXPECT_EQ(till.Run(0xFF4A, figures(15000, 10000, 6000))[0], 0x33);
  const Bytes answer = till.Run(0xFF4A, figures(15000, 10000, 5000));
  // The 11-byte answer holds the document number at bytes 3..6.
  ASSERT_EQ(answer.size(), 11u);
  ASSERT_EQ(answer[0], 0x00);
  const JournalEntry& e = till.Entries().back();
  EXPECT_EQ(Le(answer, 3, 4), e.number);
  EXPECT_EQ(e.type, fdTypes::kCorrection);
  EXPECT_NE(till.Journal().find(" correction "), std::string::npos);
  EXPECT_NE(till.Journal().find(" n=1 op=1 type=1 total=150.00 rounding=0.00 change=0.00 "
                                "taxation=1 pay=1:100.00,2:50.00 vat=01:25.00 positions=0 "
                                "tags=1177\n"),
            std::string::npos)
      << till.Journal();
  // The correction's cash goes to register 193 and is counted in 183, which leaves receipt counter
  // 144 at zero.
  EXPECT_EQ(till.Cash(193), 10000u);
  EXPECT_EQ(till.Count(183), 1u) << "a correction, not a receipt";
  EXPECT_EQ(till.Count(144), 0u);

  // The newer form: a receipt opened as a correction.
  ASSERT_EQ(till.Open(0x82), 0x00);
  ASSERT_EQ(till.Add({.operation = 2}), 0x00);
  // Tag 1173 is given a single zero byte, which the journal shows as type=0.
  ASSERT_EQ(till.Error(0xFF0C, Tlv(1173, std::string(1, '\0'))), 0x00);
  ASSERT_EQ(till.Close({{1, 10000}})[0], 0x00);
  EXPECT_NE(till.Journal().find(" correction "), std::string::npos);
  EXPECT_NE(till.Journal().find(" n=2 op=2 type=0 total=100.00"), std::string::npos)
      << till.Journal();
  // A correction receipt of the newer form is counted in 185.
  EXPECT_EQ(till.Count(185), 1u);
}

TEST(Marking, CheckedAcceptedCodesAreBoundToTheirPosition) {
  Till till;
  const std::string code = "0104601234567893215abcdefghijk";
  // The FF61 parameters are two leading bytes, the code's length, a zero byte, then the code
  // itself.
  Bytes check{0xFF, 0x00, static_cast<uint8_t>(code.size()), 0x00};
  check.insert(check.end(), code.begin(), code.end());
  // FF67 takes a length-prefixed code, followed by 0xFF when offline is set.
  const auto assign = [&](const std::string& value, bool offline) {
    Bytes b{static_cast<uint8_t>(value.size())};
    b.insert(b.end(), value.begin(), value.end());
    if (offline) b.push_back(0xFF);
    return till.Error(0xFF67, b);
  };
  // Accepting is refused before any code has been checked.
  EXPECT_EQ(till.Error(0xFF69, {0x01}), 0xA1) << "nothing checked";
  ASSERT_EQ(till.Open(), 0x00);
  ASSERT_EQ(till.Error(0xFF61, check), 0x00);
  ASSERT_EQ(till.Error(0xFF69, {0x01}), 0x00);
  // A checked and accepted code binds to the position added next. Two default positions of 100.00
  // make the 20000 payment exact.
  ASSERT_EQ(till.Add({.kind = 33, .name = "Молоко"}), 0x00);
  EXPECT_EQ(assign(code + "x", false), 0xA5) << "not the code checked";
  ASSERT_EQ(assign(code, false), 0x00);
  ASSERT_EQ(till.Add({.kind = 33, .name = "Кефир"}), 0x00);
  // A checked code binds only once; a second position cannot reuse it.
  EXPECT_EQ(assign(code, false), 0xA5) << "used up";
  // An offline code binds without going through FF61 or FF69.
  ASSERT_EQ(assign("offline-code", true), 0x00);
  ASSERT_EQ(till.Close({{1, 20000}})[0], 0x00);
  const JournalEntry& e = till.Entries().back();
  ASSERT_EQ(e.positions.size(), 2u);
  EXPECT_EQ(e.positions[0].markingCode, code);
  EXPECT_EQ(e.positions[1].markingCode, "offline-code");
  EXPECT_NE(till.Journal().find("\"Молоко\" km=\"" + code + "\"]"), std::string::npos);
}

TEST(Reports, PrintWhatTheShiftHolds) {
  Till till;
  ASSERT_EQ(till.Open(), 0x00);
  ASSERT_EQ(till.Add({.quantity = 2000000, .price = 5000, .sum = 10000, .name = "Чай"}), 0x00);
  ASSERT_EQ(till.Close({{1, 10000}})[0], 0x00);
  // printed runs a command and returns its error together with the text of the tape items it added
  // after the count taken before it.
  const auto printed = [&](uint16_t code, const Bytes& params) {
    const size_t before = till.rig.State().tape.Items().size();
    const uint8_t error = till.Error(code, params);
    std::string text;
    const auto& items = till.rig.State().tape.Items();
    for (size_t i = before; i < items.size(); ++i)
      text += items[i].text + "\n";
    return std::make_pair(error, text);
  };
  // Refused cases expect "", which find always locates, so for them only the error code is
  // checked.
  const struct {
    uint16_t code;
    uint8_t error;
    Bytes params;
    const char* shows;
  } cases[] = {
      {0x40, 0x00, {}, "ОТЧЕТ БЕЗ ГАШЕНИЯ"},
      {0x43, 0x00, {}, "НДС 20/22%"},
      {0x46, 0x00, {}, "2.000"},
      {0x66, 0x00, {0, 1, 12, 26, 31, 12, 26}, "ЗАКРЫТЫХ СМЕН"},
      {0x66, 0x33, {0, 31, 12, 26, 1, 12, 26}, ""},
      {0x66, 0x7D, {0, 31, 2, 26, 1, 3, 26}, ""},
      {0x67, 0x00, {1, 1, 0, 9, 0}, "ПОЛНЫЙ ОТЧЕТ ПО СМЕНАМ"},
      {0x67, 0x33, {0, 0, 0, 9, 0}, ""},
      {0xFF38, 0x00, {}, "НЕПЕРЕДАННЫХ ФД:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(HexU(c.code, 2));
    const auto [error, text] = printed(c.code, c.params);
    EXPECT_EQ(error, c.error);
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
  }
  // The X report is refused while a receipt is open.
  ASSERT_EQ(till.Open(), 0x00);
  EXPECT_EQ(till.Error(0x40), 0x4A) << "not in an open receipt";
}

}  // namespace
}  // namespace tessan::emu::test
