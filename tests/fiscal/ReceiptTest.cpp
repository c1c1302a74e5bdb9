// Receipts through UFRFiscalDocument: the edge cases of positions, rounding,
// payments, item kinds, taxation and returns, each checked in the printer's
// journal and in the fiscal QR text of the reply; and a receipt that fails
// after it was opened leaves nothing fiscalised.
#include <gtest/gtest.h>

#include "FiscalTestSupport.h"
#include "base/Text.h"

namespace tessan::test {
namespace {

// Kept apart from the device numbers 62 and 63 used by the report and lost-answer tests.
constexpr int32_t kReceiptDevice = 61;

// Each test gets its own virtual printer and log folder. TearDown removes any dialog answer a test
// installed.
class Receipts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    emu_ = StartPrinter(error);
    ASSERT_NE(emu_, nullptr) << error;
  }
  void TearDown() override { SetDialogAnswer(nullptr); }

  // The default Route is TCP with the old protocol. EXPECT rather than ASSERT lets the device be
  // returned even when its init fails.
  std::unique_ptr<Device> Open(const Route& route = {}, const std::string& extra = "") {
    auto device = std::make_unique<Device>(kReceiptDevice, Config(*emu_, route, logs_, extra));
    EXPECT_EQ(device->InitCode(), 0) << device->LastError().message;
    return device;
  }
  // Counts the journal's entries; the value serves as the before argument of NewDocuments.
  size_t JournalSize() { return emu_->Control("journal").size(); }

  std::unique_ptr<Emulator> emu_;
  TempDir logs_;
};

// The defaults describe a plain sale: no change, no rounding, taxation 1, operation 1. Cases set
// only the fields that differ.
struct EdgeCase {
  const char* name;
  std::string document;
  std::vector<std::string> setup;  // control commands before the device opens
  // What the journal holds; positions up to the name.
  std::vector<std::string> positions;
  std::string total;
  std::string pay;
  std::string change = "0.00";
  std::string rounding = "0.00";
  std::string taxation = "1";
  int operation = 1;
};

TEST_F(Receipts, EdgeCasesReachTheJournalAndTheQrText) {
  const std::string cash100 = Payment(1, 10000, "Наличные");
  // In the first case, 3 x 34.00 = 102.00 with 2.00 off gives 100.00. No single price times 3
  // reaches that, so the journal expects 2 x 33.33 = 66.66 plus 1 x 33.34.
  const EdgeCase cases[] = {
      {"3 x 34.00 with a discount to 100.00 is split",
       Receipt(Item("Морс", 3000, 3400, 10200, "", Discount(-200)), cash100),
       {},
       {"1 2.000 x 33.33 = 66.66 tax=01 dept=1 method=4 kind=1",
        "1 1.000 x 33.34 = 33.34 tax=01 dept=1 method=4 kind=1"},
       "100.00",
       "1:100.00"},
      {"half a unit whose sum no price reaches: one position at the sum's price",
       Receipt(Item("Сыр", 500, 1200, 600, "", Discount(-100)), Payment(1, 500)),
       {},
       {"1 0.500 x 10.00 = 5.00 tax=01"},
       "5.00",
       "1:5.00"},
      {"half a kopeck off stays one position at the given price",
       Receipt(Item("Сыр", 500, 1001, 500), Payment(1, 500)),
       {},
       {"1 0.500 x 10.01 = 5.00 tax=01"},
       "5.00",
       "1:5.00"},
      {"a receipt discount of 0.45 is the rounding",
       Receipt(Item("Обед", 1000, 10045, 10045), cash100, "Receipt",
               R"(<Discounts><Discount Name="Округление" Value="-45"/></Discounts>)"),
       {},
       {"1 1.000 x 100.45 = 100.45"},
       "100.00",
       "1:100.00",
       "0.00",
       "0.45"},
      {"change from a second, negative cash payment",
       Receipt(Item("Обед", 1000, 25000, 25000),
               Payment(1, 30000, "Наличные") + Payment(1, -5000, "Сдача")),
       {},
       {"1 1.000 x 250.00 = 250.00"},
       "250.00",
       "1:300.00",
       "50.00"},
      {"an advance without an item kind: kind 10, method 3",
       Receipt(Item("Предоплата банкета", 1000, 50000, 50000, R"(ForAdvance="1")"),
               Payment(2, 50000, "Карта")),
       {},
       {"1 1.000 x 500.00 = 500.00 tax=01 dept=1 method=3 kind=10"},
       "500.00",
       "2:500.00"},
      {"item kind 32 under FFD 1.1 goes as 1",
       Receipt(Item("Товар", 1000, 10000, 10000, R"(ItemKind="32" PaymentKind="4")"), cash100),
       {"set ffd 3"},
       {"1 1.000 x 100.00 = 100.00 tax=01 dept=1 method=4 kind=1"},
       "100.00",
       "1:100.00"},
      {"TaxType 7 sends the printer's own taxation system",
       Receipt(Item("Товар", 1000, 10000, 10000), cash100, "Receipt", "", R"( TaxType="7")"),
       {"set reg-taxation 5", "set taxation 4"},
       {"1 1.000 x 100.00 = 100.00"},
       "100.00",
       "1:100.00",
       "0.00",
       "0.00",
       "4"},
      {"a return receipt: operation 2",
       Receipt(Item("Котлета", 1000, 42050, 42050), Payment(2, 42050, "Карта"), "ReturnReceipt"),
       {},
       {"2 1.000 x 420.50 = 420.50"},
       "420.50",
       "2:420.50",
       "0.00",
       "0.00",
       "1",
       2},
  };
  // Each case resets the printer and applies its setup commands before a new device opens, so
  // settings such as "set ffd 3" are in place when the driver initialises.
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu_->Control("reset state");
    for (const std::string& command : c.setup)
      emu_->Control(command);
    auto device = Open();
    // Taken after Open, so entries made during initialisation are not counted as the receipt.
    const size_t before = JournalSize();
    const Reply reply = device->Fiscal(c.document);
    ASSERT_EQ(reply.code, 0) << reply.message;
    const auto receipts = NewDocuments(*emu_, before, "receipt");
    ASSERT_EQ(receipts.size(), 1u);
    const JournalDocument& r = receipts[0];
    ASSERT_EQ(r.positions.size(), c.positions.size()) << r.line;
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(r.positions[i].rfind(c.positions[i], 0), 0u) << r.positions[i];
    EXPECT_EQ(r.Field("op"), std::to_string(c.operation));
    EXPECT_EQ(r.Field("total"), c.total);
    EXPECT_EQ(r.Field("pay"), c.pay);
    EXPECT_EQ(r.Field("change"), c.change);
    EXPECT_EQ(r.Field("rounding"), c.rounding);
    EXPECT_EQ(r.Field("taxation"), c.taxation);
    // The operation is passed because the QR text built from the journal depends on it; returns
    // use 2.
    EXPECT_EQ(QrText(reply.xml), QrOfJournal(r, kFnNumber, c.operation)) << reply.xml;
  }
}

// Both forms of the correction receipt: the older one's figures in one
// command with its texts before it, the newer one as a receipt of items.
TEST_F(Receipts, CorrectionReceiptsOfBothForms) {
  auto device = Open();
  size_t before = JournalSize();
  // The first file uses the older correction form, expected as one document of type 0 with its
  // payments split 1000.00 cash and 500.00 by type 2.
  Reply reply = device->Fiscal(ReadFile(DataFile("documents/correction.xml")));
  ASSERT_EQ(reply.code, 0) << reply.message;
  auto made = NewDocuments(*emu_, before, "correction");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Field("op"), "1");
  EXPECT_EQ(made[0].Field("type"), "0");
  EXPECT_EQ(made[0].Field("total"), "1500.00");
  EXPECT_EQ(made[0].Field("pay"), "1:1000.00,2:500.00");
  EXPECT_EQ(made[0].Field("vat"), "01:250.00");
  EXPECT_EQ(made[0].Field("tags"), "1021,1203,1177,1178,1179");

  before = JournalSize();
  reply = device->Fiscal(ReadFile(DataFile("documents/correction2.xml")));
  ASSERT_EQ(reply.code, 0) << reply.message;
  made = NewDocuments(*emu_, before, "correction");
  ASSERT_EQ(made.size(), 1u);
  const JournalDocument& r = made[0];
  EXPECT_EQ(r.Field("type"), "1");
  EXPECT_EQ(r.Field("total"), "1250.00");
  ASSERT_EQ(r.positions.size(), 1u);
  // Again a prefix test on the single position of the newer form.
  EXPECT_EQ(r.positions[0].rfind("1 1.000 x 1250.00 = 1250.00 tax=01 dept=1 method=4 kind=4", 0),
            0u);
  // Tags are checked one by one with find, so their order in the field does not matter.
  for (const char* tag : {"1173", "1178", "1179", "1192"})
    EXPECT_NE(r.Field("tags").find(tag), std::string::npos) << tag;
  EXPECT_EQ(QrText(reply.xml), QrOfJournal(r, kFnNumber, 1));
}

// Refusals before the close: the host hears the first error, the printer
// voids what it opened, and nothing of it is fiscalised.
TEST_F(Receipts, FailuresLeaveNothingFiscalised) {
  const struct {
    const char* name;
    std::string document;
    std::string fault;
    std::string message;
  } cases[] = {
      {"a device error on the second item",
       Receipt(Item("Суп", 1000, 10000, 10000) + Item("Хлеб", 1000, 500, 500), Payment(1, 10500)),
       "refuse:frame=2,cmd=FF46,code=33", "Ошибка ФР 51 (33h) Некорректные параметры в команде"},
      {"a rounding of a whole rouble",
       Receipt(Item("Обед", 1000, 10100, 10100), Payment(1, 10000), "Receipt",
               R"(<Discounts><Discount Name="Округление" Value="-100"/></Discounts>)"),
       "", "Discount Rounding 100 should be between 0 and 99 cents."},
      {"payments of a type below zero",
       Receipt(Item("Обед", 1000, 10000, 10000),
               Payment(1, 10000) + Payment(2, 1000) + Payment(2, -2000)),
       "", "Summ of Payments with Typeindex(2) is negative"},
      {"payments short of the total: the printer refuses the close",
       Receipt(Item("Обед", 1000, 10000, 10000), Payment(1, 9000)), "",
       "Ошибка ФР 69 (45h) Cумма всех типов оплаты меньше итога чека"},
  };
  // One device serves all cases, so each case also shows the driver can carry on after the
  // previous failure.
  auto device = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the cases that need the printer itself to refuse add a fault; the others are refused by
    // the driver.
    if (!c.fault.empty()) emu_->Control("fault add " + c.fault);
    const size_t before = JournalSize();
    const Reply reply = device->Fiscal(c.document);
    // Every failure here, from the driver or from the printer, is expected to reach the host as
    // code 200.
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.message, c.message);
    EXPECT_TRUE(NewDocuments(*emu_, before, "receipt").empty());
    // The first field of "get mode" must read 2 after each failure, which the test takes as the
    // opened receipt having been voided.
    EXPECT_EQ(emu_->Control("get mode")[0], "2") << "the receipt was voided";
    // Cleared so a fault that did not fire cannot fire in the next case.
    emu_->Control("fault clear all");
  }
  // The document's own faults are refused before a receipt is opened: only
  // the two the printer refused were opened and voided.
  EXPECT_EQ(emu_->Control("get oper-register")[0], "179=2") << "two receipts voided";
  // A plain receipt after all the failures must succeed, showing the device and printer are usable
  // again.
  const Reply good = device->Fiscal(Receipt(Item("Обед", 1000, 10000, 10000), Payment(1, 10000)));
  EXPECT_EQ(good.code, 0) << good.message;
}

}  // namespace
}  // namespace tessan::test
