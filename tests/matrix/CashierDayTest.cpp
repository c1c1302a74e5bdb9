// Days of a till that the matrix's single faults do not walk, through the
// exports against the in-process printer in virtual time: the first refund
// of the day from an empty drawer, an electronic receipt followed by
// documents that must print, and the Z report of a shift open for more than
// a day that prints for half a minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig/Rig.h"
#include "support/Documents.h"
#include "support/HostDevice.h"
#include "support/Journal.h"

namespace tessan::rig {
namespace {

using test::HostDevice;
using test::Item;
using test::Payment;
using test::Receipt;
using test::Reply;

constexpr uint16_t kDayPort = 4301;

class CashierDay : public ::testing::Test {
 protected:
  void SetUp() override { printer_ = &Rig::Instance().Place(kDayPort); }
  void TearDown() override { Rig::Instance().Remove(kDayPort); }

  std::vector<std::string> Kinds() {
    std::vector<std::string> kinds;
    for (const auto& doc : test::ParseJournal(printer_->Control("journal")))
      kinds.push_back(doc.kind);
    return kinds;
  }
  int TapeLines(const std::string& text) {
    int n = 0;
    for (const std::string& line : printer_->Control("tape all"))
      n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  VirtualPrinter* printer_ = nullptr;
  test::TempDir logs_;
};

// After last night's Z report the drawer is empty: the printer refuses the
// close of the first refund. The call fails, the shift it opened stays (the
// only document), nothing is left open, and the cashier's second press
// opens no second shift.
TEST_F(CashierDay, TheFirstRefundOfTheDayFromAnEmptyDrawer) {
  HostDevice device(LinkedExports(), 81, Rig::Config(kDayPort, 0, logs_));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
  const std::string refund = Receipt(Item("Суп", 1000, 10000, 10000), Payment(1, 10000), "Return");
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    const Reply reply = device.Fiscal(refund);
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.message, "Ошибка ФР 70 (46h) Не хватает наличности в кассе");
    EXPECT_EQ(Kinds(), std::vector<std::string>{"shift-open"});
    EXPECT_EQ(printer_->Get("mode"), "2") << "nothing open";
  }
}

// An electronic receipt prints nothing; the X report and the deposit after
// it print as ever: also when the printer fell silent after the receipt's
// close (the host's repeat settles the receipt and puts the printing
// setting back), and when it fell silent after the receipt was done (the
// next document puts it back).
TEST_F(CashierDay, DocumentsAfterAnElectronicReceiptPrint) {
  struct Case {
    const char* name;
    const char* fault;
    bool callDone;
  };
  const Case cases[] = {
      {"no fault", "", true},
      {"silent after the close", "mute:frame=1,cmd=FF45,ms=600000", false},
      {"silent after the receipt was done", "mute:frame=1,cmd=FF02,ms=600000", true},
  };
  std::string electronic = Receipt(Item("Чай", 1000, 5000, 5000), Payment(2, 5000));
  const std::string properties =
      "<Header><Operator Name=\"Кассир Иванова\"/><CustomProperties><CustomProp>"
      "<Name>{2A8EF470-821B-43B6-B16E-2517DDD1F768}</Name><Data>1</Data></CustomProp>"
      "</CustomProperties></Header>";
  electronic.replace(electronic.find("<Header>"),
                     electronic.find("</Header>") + 9 - electronic.find("<Header>"), properties);
  int32_t number = 82;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_ = &Rig::Instance().Place(kDayPort);
    HostDevice device(LinkedExports(), number++, Rig::Config(kDayPort, 1, logs_));
    ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
    if (*c.fault != '\0') printer_->Control(std::string("fault add ") + c.fault);
    const Reply first = device.Fiscal(electronic);
    EXPECT_EQ(first.code == 0, c.callDone) << first.message;
    printer_->Control("fault clear all");
    printer_->Control("set silent 0");
    if (!c.callDone) {
      ASSERT_EQ(device.Fiscal(electronic).code, 0) << "the repeat";
    }
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"shift-open", "receipt"}));
    EXPECT_EQ(TapeLines("Чай"), 0) << "the electronic receipt is not printed";
    ASSERT_EQ(device.Fiscal(test::Report("X")).code, 0);
    EXPECT_EQ(TapeLines("ОТЧЕТ БЕЗ ГАШЕНИЯ"), 1);
    ASSERT_EQ(device.Fiscal(test::CashInOut(10000)).code, 0);
    EXPECT_EQ(TapeLines("ВНЕСЕНИЕ"), 1);
  }
}

// The night's Z report falls silent after the printer took it; the next
// cashier asks for it again under another name, or from the service menu:
// either finds the shift closed by the first and closes no empty one.
TEST_F(CashierDay, TheSameZReportAskedAgainByAnotherCashierOrTheMenu) {
  const std::string menuZ =
      R"(<MenuOperation operationId="{1223134F-1398-4972-AB0B-2CDE9E639EAA}" parameter="2"/>)";
  const std::string otherCashier =
      R"(<FiscalDocument DocType="Report"><Header><Operator Name="Кассир Петров"/></Header>)"
      R"(<Report ReportType="Z"/></FiscalDocument>)";
  for (const bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "from the menu" : "another cashier");
    printer_ = &Rig::Instance().Place(kDayPort);
    HostDevice device(LinkedExports(), fromMenu ? 85 : 84, Rig::Config(kDayPort, 0, logs_));
    ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
    ASSERT_EQ(device.Fiscal(Receipt(Item("Чай", 1000, 5000, 5000), Payment(1, 5000))).code, 0);
    printer_->Control("fault add mute:frame=1,cmd=41,ms=600000");
    EXPECT_NE(device.Fiscal(test::Report("Z")).code, 0);
    printer_->Control("fault clear all");
    printer_->Control("set silent 0");
    const Reply again = fromMenu ? device.Menu(menuZ) : device.Fiscal(otherCashier);
    EXPECT_EQ(again.code, 0) << again.message;
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"shift-open", "receipt", "shift-close"}));
  }
}

// A shift open for more than a day stays in mode 3 while its Z report
// prints for half a minute: one request, no paper dialog, the shift closed.
TEST_F(CashierDay, TheZReportOfAShiftOlderThanADayPrintsForHalfAMinute) {
  HostDevice device(LinkedExports(), 83, Rig::Config(kDayPort, 0, logs_));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
  ASSERT_EQ(device.Fiscal(Receipt(Item("Чай", 1000, 5000, 5000), Payment(1, 5000))).code, 0);
  Rig::Instance().Clock().Advance(25LL * 3600 * 1000);
  ASSERT_EQ(printer_->Get("mode"), "3");
  printer_->Control("set report-ms 30000");
  const int dialogs = test::DialogsShown();
  const int64_t start = Rig::Instance().Clock().MonotonicMs();
  const Reply reply = device.Fiscal(test::Report("Z"));
  EXPECT_EQ(reply.code, 0) << reply.message;
  EXPECT_GE(Rig::Instance().Clock().MonotonicMs() - start, 30000);
  EXPECT_EQ(printer_->Counters()["cmd-41"], 1);
  EXPECT_EQ(test::DialogsShown(), dialogs);
  EXPECT_EQ(Kinds().back(), "shift-close");
  EXPECT_EQ(printer_->Get("mode"), "4");
}

}  // namespace
}  // namespace tessan::rig
