// Reports, the shift and cash through UFRFiscalDocument and
// UFRGetZReportData against the virtual printer: X and Z reports, a Z
// report with a closed shift and one that runs out of paper, cash in and
// out, the report types this printer lacks, and the Z report figures
// against the registers the printer accumulated from real receipts.
#include <gtest/gtest.h>

#include <map>

#include "FiscalTestSupport.h"
#include "base/Text.h"

namespace tessan::test {
namespace {

constexpr int32_t kReportDevice = 62;

class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    emu_ = StartPrinter(error, false);
    ASSERT_NE(emu_, nullptr) << error;
  }
  void TearDown() override { SetDialogAnswer(nullptr); }

  std::unique_ptr<Device> Open(const std::string& extra = "") {
    auto device = std::make_unique<Device>(kReportDevice, Config(*emu_, {}, logs_, extra));
    EXPECT_EQ(device->InitCode(), 0) << device->LastError().message;
    return device;
  }
  size_t JournalSize() { return emu_->Control("journal").size(); }
  int64_t Executed(const std::string& code) {
    const auto counters = emu_->Counters();
    auto it = counters.find("cmd-" + code);
    return it == counters.end() ? 0 : it->second;
  }
  // Money registers as the printer holds them.
  std::map<int, int64_t> CashRegisters() {
    std::map<int, int64_t> registers;
    for (const std::string& entry : Split(emu_->Control("get cash-register")[0], ' ')) {
      const size_t eq = entry.find('=');
      if (eq == std::string::npos) continue;
      registers[static_cast<int>(*ParseInt64(entry.substr(0, eq)))] =
          *ParseInt64(entry.substr(eq + 1));
    }
    return registers;
  }

  std::unique_ptr<Emulator> emu_;
  TempDir logs_;
};

std::string Attribute(const std::string& xml, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = xml.find(key);
  if (at == std::string::npos) return "(none)";
  const size_t end = xml.find('"', at + key.size());
  return xml.substr(at + key.size(), end - at - key.size());
}

TEST_F(Reports, XAndZWithAClosedShift) {
  auto device = Open();
  size_t before = JournalSize();
  Reply reply = device->Fiscal(Report("X"));
  ASSERT_EQ(reply.code, 0) << reply.message;
  EXPECT_EQ(Executed("40"), 1);
  EXPECT_EQ(JournalSize(), before) << "an X report is no fiscal document";

  // The shift is closed: the Z report opens one, and closes it.
  reply = device->Fiscal(Report("Z"));
  ASSERT_EQ(reply.code, 0) << reply.message;
  const auto made = NewDocuments(*emu_, before, "");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].kind, "shift-open");
  EXPECT_EQ(made[1].kind, "shift-close");
  EXPECT_EQ(made[0].Field("shift"), "6");
  EXPECT_EQ(made[1].Field("shift"), "6");
  EXPECT_EQ(made[1].Field("receipts"), "0");
  EXPECT_EQ(emu_->Control("get shift-open")[0], "0");
}

// The paper ends half-way through the Z report: the operator is asked for
// paper, loads it, and the report is printed to its end and closes the
// shift.
TEST_F(Reports, ZReportThatRunsOutOfPaper) {
  auto device = Open();
  ASSERT_EQ(device->Fiscal(Receipt(Item("Чай", 1000, 5000, 5000), Payment(1, 5000))).code, 0);
  std::vector<std::string> asked;
  SetDialogAnswer([&](const std::string& title) {
    asked.push_back(title);
    emu_->Control("set paper 1");
    return UFR_MR_OK;
  });
  emu_->Control("set paper-out-on-print 1");
  const size_t before = JournalSize();
  const Reply reply = device->Fiscal(Report("Z"));
  EXPECT_EQ(reply.code, 0) << reply.message;
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0], "Закончилась чековая лента");
  const auto made = NewDocuments(*emu_, before, "shift-close");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Field("receipts"), "1");
  EXPECT_EQ(emu_->Control("get shift-open")[0], "0");
}

TEST_F(Reports, CashInAndOutAndTheTypesThisPrinterLacks) {
  auto device = Open();
  ASSERT_EQ(device->Fiscal(CashInOut(50000)).code, 0);
  Reply reply = device->Fiscal(CashInOut(-15000));
  ASSERT_EQ(reply.code, 0) << reply.message;
  EXPECT_EQ(Executed("50"), 1);
  EXPECT_EQ(Executed("51"), 1);
  auto registers = CashRegisters();
  EXPECT_EQ(registers[241], 35000) << "500.00 in, 150.00 out";
  EXPECT_EQ(registers[242], 50000);
  EXPECT_EQ(registers[243], 15000);
  reply = device->Fiscal(CashInOut(0));
  EXPECT_EQ(reply.code, 0) << reply.message;
  EXPECT_EQ(Executed("50") + Executed("51"), 2) << "nothing sent for 0";
  reply = device->Fiscal(CashInOut(-40000));
  EXPECT_EQ(reply.code, 200);
  EXPECT_EQ(reply.message, "Ошибка ФР 70 (46h) Не хватает наличности в кассе");

  emu_->Control("reset counters");
  const struct {
    const char* type;
    const char* message;
  } lacking[] = {{"LastShift", "LASTSHIFT"}, {"ZeroCheck", "ZEROCHECK"}};
  for (const auto& l : lacking) {
    SCOPED_TRACE(l.type);
    reply = device->Fiscal(Report(l.type));
    EXPECT_EQ(reply.code, 4);
    EXPECT_EQ(reply.message, l.message);
  }
  for (const char* code : {"40", "41", "43", "46", "66", "67", "E0"})
    EXPECT_EQ(Executed(code), 0) << code;
}

// The nine figures and the counters of GetZReportData against what the
// printer accumulated from a sale, a return, a voided receipt and a
// deposit; and the figures after the Z report.
TEST_F(Reports, ZReportDataFromRealReceipts) {
  auto device = Open("<ReportCounters>CASH_RGST_241,OPER_RGST_999,CASH_RGST_x</ReportCounters>");
  ASSERT_EQ(device->Fiscal(CashInOut(50000)).code, 0);
  ASSERT_EQ(device
                ->Fiscal(Receipt(Item("Обед", 1000, 15000, 15000),
                                 Payment(1, 10000, "Наличные") + Payment(2, 5000, "Карта")))
                .code,
            0);
  ASSERT_EQ(
      device->Fiscal(Receipt(Item("Обед", 1000, 3000, 3000), Payment(1, 3000), "Return")).code, 0);
  emu_->Control("fault add refuse:frame=1,cmd=FF45,code=45");
  ASSERT_EQ(device->Fiscal(Receipt(Item("Чай", 1000, 5000, 5000), Payment(1, 5000))).code, 200);

  Reply data = device->ZReportData();
  ASSERT_EQ(data.code, 0) << data.message;
  const std::map<std::string, std::string> expected = {
      {"POS_ID", "12345"},
      {"ZReportNumber", "6"},       // the open shift
      {"CashInValue", "50000"},     // register 242
      {"PayCashValue", "7000"},     // 100.00 taken, 30.00 returned
      {"PayNonCashValue", "5000"},  // by card
      {"DayValue", "15000"},        // sales
      {"ReturnValue", "3000"},      // returns
      {"TaxValue", "2705"},         // VAT 22 % of 150.00
      {"Total", "0"},               // the grand total before the shift
  };
  for (const auto& [name, value] : expected)
    EXPECT_EQ(Attribute(data.xml, name), value) << name;
  // The printer's own registers say the same.
  auto registers = CashRegisters();
  EXPECT_EQ(registers[193] - registers[195], 7000);
  EXPECT_EQ(registers[225], 2705);
  EXPECT_EQ(registers[244], 12000);
  const struct {
    const char* source;
    const char* value;
  } counters[] = {
      {"Global_1", "150.00"},  {"Global_2", "30.00"},       {"Global_3", "27.05"},
      {"Global_4", "92.95"},   {"Global_5", "70.00"},       {"Global_8", "0.01"},
      {"Global_9", "0.01"},    {"Global_10", "0.01"},       {"Global_11", "0.00"},
      {"Global_12", "500.00"}, {"Global_14", "7701234567"}, {"CASH_RGST_241", "57000"},
  };
  for (const auto& c : counters) {
    const std::string element = "SourceID=\"" + std::string(c.source) + "\"";
    const size_t at = data.xml.find(element);
    ASSERT_NE(at, std::string::npos) << c.source;
    EXPECT_EQ(Attribute(data.xml.substr(at), "Value"), c.value) << c.source;
  }
  EXPECT_EQ(data.xml.find("OPER_RGST_999"), std::string::npos);
  EXPECT_EQ(data.xml.find("CASH_RGST_x"), std::string::npos);

  ASSERT_EQ(device->Fiscal(Report("Z")).code, 0);
  data = device->ZReportData();
  ASSERT_EQ(data.code, 0) << data.message;
  EXPECT_EQ(Attribute(data.xml, "ZReportNumber"), "7") << "the shift the next Z report closes";
  EXPECT_EQ(Attribute(data.xml, "DayValue"), "0");
  EXPECT_EQ(Attribute(data.xml, "Total"), "12000") << "the grand total carries over";
}

}  // namespace
}  // namespace tessan::test
