// The printer operations a host runs through the exports, against the
// virtual printer: start-up, status, the print wait with a paper-out
// episode the operator resolves, the OFD backlog, stored documents, marking
// checks, the menu and the drawer. Natively each suite starts its own
// printer; under wine it shares the one the wrapper script started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "loader/DriverLoader.h"
#include "support/Emulator.h"
#include "support/TestSupport.h"
#include "ufr.h"
#include "unit/exports/SharedPrinterTest.h"

namespace tessan {
namespace {

// The host's dialog callback: counts dialogs, remembers the last title and
// runs what the test wants done while the dialog is up.
struct Dialogs {
  int count = 0;
  std::string lastTitle;
  std::function<void()> onShow;
  int32_t answer = UFR_MR_OK;
};
Dialogs* g_dialogs = nullptr;

void UFR_STDCALL OnDialog(void*, int32_t, int32_t, int32_t, UFRDialogInfo* dialog) {
  if (g_dialogs == nullptr) return;
  ++g_dialogs->count;
  g_dialogs->lastTitle.assign(reinterpret_cast<const char*>(dialog->Title) + 1, dialog->Title[0]);
  if (g_dialogs->onShow) g_dialogs->onShow();
  dialog->Result = g_dialogs->answer;
}

class Operations : public test::SharedPrinterTest {
 protected:
  Operations() : SharedPrinterTest(kDevice) {}
  static void SetUpTestSuite() {
    test::Emulator::Options options;
    options.pty = true;
    StartPrinter(options);
  }
  void SetUp() override {
    SharedPrinterTest::SetUp();
    g_dialogs = &dialogs_;
  }
  void TearDown() override {
    SharedPrinterTest::TearDown();
    g_dialogs = nullptr;
  }

  // Opens the device over TCP (or the serial line) with the log at level 5.
  int32_t Open(const std::string& extra = "", bool serial = false) {
    const std::string link = serial ? emulator_->ComParameters(1) : emulator_->TcpParameters(0);
    const std::string config =
        "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogLevel>5</LogLevel><LogsFolderPath>" +
        dir_.Path() + "</LogsFolderPath>" + link + extra + "</Parameters></xmlConfig>";
    opened_ = true;
    return x_->InitXML(kDevice, config.c_str(), &OnDialog, nullptr, nullptr);
  }
  // Everything the driver logged so far.
  std::string LogText() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      if (entry.path().extension() != ".log") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream all;
      all << in.rdbuf();
      text += all.str();
    }
    return text;
  }
  // Whether the log shows the text. The driver's log writer runs on its own
  // thread and writes a line shortly after it is logged: a busy machine may
  // need a moment, so the log is read again for a while before the answer
  // is no.
  bool LogShows(const std::string& text) const {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (LogText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A fiscal document; the reply XML (when there is one) in `reply`.
  int32_t Fiscal(const std::string& xml, std::string* reply = nullptr) {
    UFRStatus status;
    std::memset(&status, 0, sizeof status);
    status.Size = sizeof status;
    std::string buffer(65536, '\0');
    status.XMLBuffer = buffer.data();
    status.XMLBufferSize = static_cast<int32_t>(buffer.size());
    const int32_t code = x_->FiscalDocument(kDevice, xml.c_str(), &status, nullptr);
    if (reply != nullptr) *reply = buffer.c_str();
    return code;
  }
  void Set(const std::string& key, const std::string& value) {
    emulator_->Control("set " + key + " " + value);
  }
  int64_t Count(const std::string& command) { return emulator_->Counters()["cmd-" + command]; }

  static constexpr int32_t kDevice = 41;
  test::TempDir dir_;
  Dialogs dialogs_;
};

TEST_F(Operations, StartUpReadsWhatThePrinterTells) {
  Set("cashier-with-admin-password", "3");
  Set("vat-rates", "no-5-7");
  Set("osu", "1");
  ASSERT_EQ(Open(), 0) << LastError();
  const std::string log = LogText();
  for (const char* line :
       {"Paper width: 576, Font1 width: 12, LineLength: 48", "LineLength from device: 48",
        "Default font number: ", "Фискализация.ИНН      : ", "СНО по умолчанию      : ",
        "Cashier 3 use SysAdmin passwd. Program it to Operator.",
        "НДС 5% и 7% не поддерживаются в прошивке",
        "ФН поддерживает ОСУ, но режим не активен (не указан при регистрации или чистый ФН)"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("НДС 22% и 22/122 не поддерживаются"), std::string::npos);
  // One password write, then the printer names the administrator.
  EXPECT_EQ(Count("1E"), 1);
  EXPECT_EQ(emulator_->Control("get cashier-with-admin-password").at(0), "0");
  // Every frame is decoded by name and field.
  EXPECT_NE(log.find("CMD[11h{Запрос состояния ККТ}] Пароль[30]"), std::string::npos);
  EXPECT_NE(log.find("ANS[00h(Ок)]"), std::string::npos);
}

TEST_F(Operations, StatusFromThePrinterAndItsStorage) {
  Set("fn-expiry", "today");
  Set("ofd-unsent", "2");
  Set("ofd-age", "3600");
  Set("fd-number", "321");
  Set("drawer", "1");
  Set("cash-register", "241 15000");
  ASSERT_EQ(Open("<UseFnSerial>1</UseFnSerial>"), 0) << LastError();
  UFRStatus status;
  std::memset(&status, 0, sizeof status);
  status.Size = sizeof status;
  ASSERT_EQ(x_->GetStatus(kDevice, &status, 0x7FFFF), 0) << LastError();
  EXPECT_EQ(int64_t{status.EKLZdaysNearEnd}, 1);
  EXPECT_EQ(int64_t{status.OFDunSentCount}, 2);
  EXPECT_EQ(int64_t{status.LastDocNum}, 321);
  EXPECT_EQ(+status.DrawerOpened, 1);
  EXPECT_EQ(int64_t{status.CashRegValue}, 15000);
  const std::string serial(reinterpret_cast<const char*>(status.SerialNum) + 1,
                           status.SerialNum[0]);
  EXPECT_EQ(serial, emulator_->Control("get fn-number").at(0));

  Set("fn-expiry", "yesterday");
  ASSERT_EQ(x_->GetStatus(kDevice, &status, UFR_SF_EKLZ_DAYS_NEAR_END), 0) << LastError();
  EXPECT_EQ(int64_t{status.EKLZdaysNearEnd}, 0);
}

// The printer runs out of paper in the middle of a print; the operator
// loads paper while the dialog is up, and the print goes on.
TEST_F(Operations, PaperOutIsResolvedThroughTheOperatorsDialog) {
  for (bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial line, alternative protocol" : "TCP, old protocol");
    emulator_->Reset();
    ASSERT_EQ(Open("", serial), 0) << LastError();
    Set("paper-out-on-print", "1");
    Set("printing", "200");
    dialogs_ = {};
    dialogs_.onShow = [] { emulator_->Control("set paper 1"); };
    x_->Started(kDevice);
    EXPECT_EQ(LastCode(), 0) << LastError();
    EXPECT_EQ(dialogs_.count, 1);
    EXPECT_GE(Count("B0"), 1);
    EXPECT_EQ(emulator_->Control("get printing").at(0), "0");
    x_->Done(kDevice);
  }
  opened_ = false;
}

TEST_F(Operations, OfdBacklogAgainstItsLimits) {
  Set("ofd-unsent", "3");
  Set("ofd-age", "172800");  // two days
  const std::string receipt =
      R"(<FiscalDocument DocType="Receipt"><Header><Operator Name="Кассир"/></Header><Receipt>)"
      R"(<Items><Item Name="Чай" Quantity="1000" PricePerOne="100" Value="100">)"
      R"(<Taxes><Tax TaxRateIndex="1"/></Taxes></Item></Items><Payments>)"
      R"(<Payment Name="Наличные" TypeIndex="1" Value="100"/></Payments></Receipt></FiscalDocument>)";
  ASSERT_EQ(Open("<OFDStatusUnsendErrorTime>86400</OFDStatusUnsendErrorTime>"), 0) << LastError();
  EXPECT_EQ(Fiscal(receipt), 200);
  EXPECT_EQ(LastError().rfind("Слишком долго не отправлены чеки в ОФД (3 чек за 2 сут.", 0), 0u)
      << LastError();
  EXPECT_EQ(Count("8D"), 0);  // nothing was printed
  x_->Done(kDevice);

  ASSERT_EQ(Open("<OFDStatusUnsendWarningTime>86400</OFDStatusUnsendWarningTime>"), 0);
  dialogs_ = {};
  Fiscal(receipt);
  EXPECT_EQ(dialogs_.count, 1);
  EXPECT_EQ(dialogs_.lastTitle.empty(), false);
}

TEST_F(Operations, StoredDocumentsAndMarkingChecks) {
  ASSERT_EQ(Open(), 0) << LastError();
  std::string reply;
  const std::string get =
      R"(<FiscalDocument DocType="GetDocumentData"><GetData FiscDocNumber="100"/></FiscalDocument>)";
  ASSERT_EQ(Fiscal(get, &reply), 0) << LastError();
  EXPECT_NE(reply.find(R"(Format="TLVbase64")"), std::string::npos) << reply;
  EXPECT_EQ(LogText().find("Wait data length"), std::string::npos);
  Set("fd-cut", "1");
  ASSERT_EQ(Fiscal(get, &reply), 0) << LastError();
  EXPECT_TRUE(LogShows("Wait data length"));

  const std::string item =
      R"(<Item Name="Туфли" Quantity="1000" PricePerOne="100" Value="100" ItemKind="33">)"
      R"(<Taxes><Tax TaxRateIndex="1"/></Taxes><MarkingData Value="MDEwNDYwNzQyODc5ODk1NzIxNWZaQ0pXUEhkZkZqTUg="/></Item>)";
  const auto check = [&](const std::string& items) {
    return R"(<FiscalDocument DocType="CheckMarking"><Header><Operator Name="Кассир"/></Header>)"
           R"(<Receipt><Items>)" +
           items + "</Items></Receipt></FiscalDocument>";
  };
  struct Case {
    const char* script;
    const char* result;
  };
  for (const Case& c : {Case{"valid", "Result=\"0\""}, Case{"invalid", "Result=\"1\""},
                        Case{"not-checked", "Result=\"3\""}, Case{"d3", "Result=\"3\""}}) {
    Set("marking", c.script);
    ASSERT_EQ(Fiscal(check(item), &reply), 0) << LastError();
    EXPECT_NE(reply.find(c.result), std::string::npos) << c.script << ": " << reply;
  }
  EXPECT_EQ(Fiscal(check(item + item)), 303);
  EXPECT_EQ(LastError(), "Отсутствуют данные маркировки");
}

TEST_F(Operations, MenuAndDrawer) {
  ASSERT_EQ(Open(), 0) << LastError();
  const int64_t drawers = Count("28");
  EXPECT_EQ(x_->OpenDrawer(kDevice, 2), 200);
  EXPECT_EQ(LastError(), "Invalid DrawerNum value 2, must be in limits [0...1]");
  EXPECT_EQ(Count("28"), drawers);
  EXPECT_EQ(x_->OpenDrawer(kDevice, 1), 0);

  std::string reply(4096, '\0');
  char* buffer = reply.data();
  const char* request = R"(<MenuOperation operationId="{x}" parameter="5"/>)";
  dialogs_ = {};
  EXPECT_EQ(x_->MenuOperation(kDevice, request, &buffer), 200);
  EXPECT_EQ(LastError(), "Unsupported menu item with parameter 5");
  EXPECT_EQ(dialogs_.lastTitle, "Error");
}

}  // namespace
}  // namespace tessan
