// The driver as a host uses it: loaded at run time, every export resolved by
// name and called with the arguments a careless or hostile host might pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "loader/DriverLoader.h"
#include "support/Emulator.h"
#include "support/LoadedDriver.h"
#include "support/TestSupport.h"
#include "ufr.h"

namespace tessan {
namespace {

test::LoadedDriver& D() {
  return test::TheDriver();
}

class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    emulator_ = test::Emulator::Start({}, error).release();
    if (emulator_ == nullptr) std::fprintf(stderr, "no virtual printer: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    delete emulator_;
    emulator_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(D().complete) << D().error;
    ASSERT_NE(emulator_, nullptr);
  }
  void TearDown() override {
    for (int32_t n : opened_)
      D().x().Done(n);
  }
  // A configuration that needs no printer and keeps the log in a temporary folder.
  std::string Config(const std::string& extra = "", const char* version = "32") const {
    return std::string("<xmlConfig ProtocolVersion=\"") + version +
           "\"><Parameters><LogsFolderPath>" + dir_.Path() + "</LogsFolderPath>" + extra +
           "</Parameters></xmlConfig>";
  }
  // A device that talks to the virtual printer.
  std::string PrinterConfig() const { return Config(emulator_->TcpParameters(0)); }
  int32_t Open(int32_t number, const std::string& config) {
    opened_.push_back(number);
    return D().x().InitXML(number, config.c_str(), nullptr, nullptr, nullptr);
  }
  UFRLastLogicError LastError(int32_t number) {
    UFRLastLogicError e;
    std::memset(&e, 0x5A, sizeof e);
    D().x().GetLastLogicError(number, &e);
    return e;
  }
  static std::string Utf8Message(const UFRLastLogicError& e) {
    return std::string(reinterpret_cast<const char*>(e.MessageUtf8) + 1, e.MessageUtf8[0]);
  }

  test::TempDir dir_;
  std::vector<int32_t> opened_;
  static test::Emulator* emulator_;
};

test::Emulator* Exports::emulator_ = nullptr;

TEST_F(Exports, UnknownDeviceNumbersTouchNothing) {
  constexpr int32_t kNobody = 777;
  UFRStatus status;
  std::memset(&status, 0x33, sizeof status);
  status.Size = sizeof status;
  EXPECT_EQ(D().x().GetStatus(kNobody, &status, 0xFFFFFFFF), 5);
  EXPECT_EQ(+status.NotReady, 0x33);
  EXPECT_EQ(D().x().FiscalDocument(kNobody, "<FiscalDocument/>", &status, nullptr), 5);
  EXPECT_EQ(D().x().UnfiscalPrint(kNobody, nullptr, 0), 5);
  EXPECT_EQ(D().x().CustomerDisplay(kNobody, nullptr, 0), 5);
  EXPECT_EQ(D().x().Program(kNobody, nullptr), 5);
  EXPECT_EQ(D().x().OpenDrawer(kNobody, 0), 5);
  int32_t size = 77;
  EXPECT_EQ(D().x().GetZReportData(kNobody, nullptr, &size), 5);
  EXPECT_EQ(size, 77);
  EXPECT_EQ(D().x().MenuOperation(kNobody, nullptr, nullptr), 5);
  uint8_t state[10];
  std::memset(state, 0xEE, sizeof state);
  EXPECT_EQ(D().x().GetOptions(kNobody, nullptr, nullptr, 0, nullptr, 0, state, 9), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(state) + 1, state[0]), "No device");
  const UFRLastLogicError e = LastError(kNobody);
  EXPECT_EQ(+e.Size, 0x5A5A5A5A);
  D().x().Started(kNobody);
  D().x().Done(kNobody);
  EXPECT_GT(D().x().MaxProtocolSupported(), 0);
}

TEST_F(Exports, OpenTwiceFailThenReopen) {
  EXPECT_EQ(Open(21, PrinterConfig()), 0);
  EXPECT_EQ(Open(21, PrinterConfig()), 5);
  D().x().Done(21);
  EXPECT_EQ(Open(21, PrinterConfig()), 0);
}

TEST_F(Exports, FailedInitialisationStaysRegisteredWithItsError) {
  EXPECT_EQ(Open(22, Config("", "31")), 8);
  const UFRLastLogicError e = LastError(22);
  EXPECT_EQ(+e.Size, 520);
  EXPECT_EQ(+e.ResultCode, 8);
  EXPECT_NE(Utf8Message(e).find("requires at least 32 Protocol Version"), std::string::npos);
  EXPECT_EQ(D().x().OpenDrawer(22, 0), 8);
  EXPECT_EQ(Open(23, ""), 302);  // null or empty parameters
  EXPECT_EQ(D().x().Init(24, nullptr, nullptr, nullptr), 302);
  opened_.push_back(24);
  EXPECT_EQ(Open(25, Config("<LogRotateCount>99999999999</LogRotateCount>")), 8);
}

// The last error's UTF-8 message is cut to 255 bytes before a character
// that would not fit whole: two-byte letters across the 255th byte.
TEST_F(Exports, TheUtf8MessageEndsOnACharacterBoundary) {
  std::string value = "x";
  for (int i = 0; i < 200; ++i)
    value += "Ж";
  EXPECT_EQ(Open(27, Config("<LineLength>" + value + "</LineLength>")), 302);
  const std::string full = "Parameter LineLength value " + value;
  EXPECT_EQ(Utf8Message(LastError(27)), full.substr(0, 254));
}

TEST_F(Exports, ParametersFromAFile) {
  test::WriteFile(dir_.File("config.xml"), PrinterConfig());
  EXPECT_EQ(Open(26, dir_.File("config.xml")), 0);
}

TEST_F(Exports, RecordsAndBuffersOfEveryShape) {
  ASSERT_EQ(Open(30, PrinterConfig()), 0);
  EXPECT_EQ(D().x().GetStatus(30, nullptr, 0xFFFF), 304);
  struct Guarded {
    UFRStatus status;
    unsigned char guard[400];
  };
  for (int32_t size : {0, 12, 120, 500, -5}) {
    Guarded g;
    std::memset(&g, 0xCD, sizeof g);
    g.status.Size = size;
    EXPECT_EQ(D().x().GetStatus(30, &g.status, 0xFFFFFFFF), 0) << size;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&g);
    const size_t limit =
        size < 0 ? 0 : std::min<size_t>(static_cast<size_t>(size), sizeof(UFRStatus));
    for (size_t i = std::max<size_t>(limit, 4); i < sizeof g; ++i) {
      ASSERT_EQ(bytes[i], 0xCD) << "size " << size << " byte " << i;
    }
  }
  uint32_t filled = 0;
  const char* nothing = "<FiscalDocument DocType=\"Nothing\"/>";
  EXPECT_EQ(D().x().FiscalDocument(30, nothing, nullptr, &filled), 0);
  EXPECT_EQ(D().x().FiscalDocument(30, nothing, nullptr, nullptr), 0);
  EXPECT_EQ(D().x().FiscalDocument(30, nullptr, nullptr, nullptr), 303);  // an empty text
  EXPECT_EQ(D().x().GetZReportData(30, nullptr, nullptr), 304);
  // A menu request without a parameter names no menu item.
  EXPECT_EQ(D().x().MenuOperation(30, "<Op/>", nullptr), 200);
  char* noBuffer = nullptr;
  EXPECT_EQ(D().x().MenuOperation(30, "<Op/>", &noBuffer), 200);
  EXPECT_EQ(D().x().MenuOperation(30, "not xml", &noBuffer), 303);
  EXPECT_EQ(D().x().GetOptions(30, nullptr, nullptr, -1, nullptr, 0, nullptr, 5), 0);
  D().x().GetLastLogicError(30, nullptr);
  D().x().Started(30);
  EXPECT_EQ(LastError(30).ResultCode, 0);
}

TEST_F(Exports, DocumentsAreParsedAndChecked) {
  ASSERT_EQ(Open(32, PrinterConfig()), 0);
  UFRStatus status{};
  status.Size = sizeof status;
  EXPECT_EQ(D().x().FiscalDocument(32, "<FiscalDocument DocType=", &status, nullptr), 303);
  EXPECT_EQ(Utf8Message(LastError(32)).rfind("FiscalDocument xml loading syntax error: ", 0), 0u);
  // An unknown type text reads as "Nothing": nothing to print, success.
  EXPECT_EQ(D().x().FiscalDocument(32, "<FiscalDocument DocType=\"receipt\"/>", &status, nullptr),
            0);
  EXPECT_EQ(D().x().UnfiscalPrint(32, "<unfiscal/>", 0), 303);
  EXPECT_EQ(Utf8Message(LastError(32)), "Unfiscal xml root element is not Unfiscal");
  EXPECT_EQ(D().x().Program(32, "<programfr/>"), 303);
  EXPECT_EQ(D().x().CustomerDisplay(32, "<Unfiscal><TextLine Text=\"x\"/></Unfiscal>", 0), 0);
  // The pre-checks only warn: a wrong taxpayer number is logged, the result stays.
  EXPECT_EQ(D().x().FiscalDocument(
                32,
                "<FiscalDocument DocType=\"Nothing\"><Header><Operator Name=\"Кассир\" "
                "TaxPayerIdNum=\"1234567890\"/></Header></FiscalDocument>",
                &status, nullptr),
            0);
  D().x().Done(32);
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    if (entry.path().extension() == ".log") log += test::ReadFile(entry.path().string());
  }
  EXPECT_NE(log.find("[WRN]  Тег 1203 содержит некорректное значение ИНН: 1234567890 "
                     "(FiscalDocument/Header/Operator/TaxPayerIdNum)"),
            std::string::npos);
}

// A barcode the printer does not draw itself (this one has no barcode
// commands) is drawn by the generator library beside the driver and goes out
// as graphics: on the printer's tape a picture as high as asked, centred on
// the graphics line, which is centred on the paper.
TEST_F(Exports, UnfiscalBarcodeDrawnByTheGeneratorLibrary) {
  ASSERT_EQ(Open(33, PrinterConfig()), 0);
  emulator_->Control("set barcode-commands 0");
  emulator_->Control("reset counters");
  emulator_->Control("tape clear");
  EXPECT_EQ(D().x().UnfiscalPrint(
                33, "<Unfiscal><BarCode Value=\"460123456789\" Height=\"60\"/></Unfiscal>", 0),
            0)
      << Utf8Message(LastError(33));
  const std::vector<std::string> tape = emulator_->Control("tape");
  emulator_->Control("set barcode-commands 1");
  ASSERT_FALSE(tape.empty());
  int left = -1, right = -1;
  ASSERT_EQ(std::sscanf(tape[0].c_str(), "[graphics 512x60, ink %d-%d]", &left, &right), 2)
      << tape[0];
  EXPECT_EQ(left + right, 575) << tape[0];
  EXPECT_GE(right - left + 1, 190) << "95 modules of 2 dots";
  auto counters = emulator_->Counters();
  EXPECT_EQ(counters["cmd-C2"], 1);
  EXPECT_GE(counters["cmd-4E"], 1);
  EXPECT_EQ(counters["cmd-4D"], 1);
  // A value that is no number never reaches the printer.
  EXPECT_EQ(D().x().UnfiscalPrint(33, "<Unfiscal><BarCode Value=\"12A\"/></Unfiscal>", 0), 303);
  EXPECT_EQ(Utf8Message(LastError(33)), "Barcode value 12A is not integer value");
}

TEST_F(Exports, ProgramWritesDepartmentNamesOnce) {
  ASSERT_EQ(Open(34, PrinterConfig()), 0);
  const char* doc =
      "<ProgramFR><ProgramDepartments DefaultDepartmentName=\"Отдел\">"
      "<Department Number=\"2\" Name=\"Касса 2\"/><Department Number=\"17\" Name=\"x\"/>"
      "</ProgramDepartments></ProgramFR>";
  EXPECT_EQ(D().x().Program(34, doc), 0) << Utf8Message(LastError(34));
  const std::vector<std::string> name = emulator_->Control("table 7 2 1");
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name[0].rfind("\"Касса 2", 0), 0u) << name[0];
  EXPECT_EQ(emulator_->Control("table 7 16 1")[0].rfind("\"Отдел", 0), 0u);
  // The same names again: nothing is written.
  emulator_->Control("reset counters");
  EXPECT_EQ(D().x().Program(34, doc), 0);
  EXPECT_EQ(emulator_->Counters()["cmd-1E"], 0);
  // The clock from the computer: with the shift open the printer refuses
  // the date, and the departments stay as they are.
  const char* clockToo =
      "<ProgramFR><ProgramDateTime Source=\"system\"/><ProgramDepartments "
      "DefaultDepartmentName=\"Z\"/></ProgramFR>";
  emulator_->Control("set shift-open 1");
  EXPECT_EQ(D().x().Program(34, clockToo), 200);
  EXPECT_NE(Utf8Message(LastError(34)).find("(73h)"), std::string::npos)
      << Utf8Message(LastError(34));
  EXPECT_EQ(emulator_->Control("table 7 1 1")[0].rfind("\"Отдел", 0), 0u);
  // With the shift closed the date is given, confirmed and the time set;
  // then the departments are written.
  emulator_->Control("set shift-open 0");
  emulator_->Control("set clock 2020-01-01T00:00:00");
  EXPECT_EQ(D().x().Program(34, clockToo), 0) << Utf8Message(LastError(34));
  EXPECT_EQ(emulator_->Control("table 7 1 1")[0].rfind("\"Z", 0), 0u);
  EXPECT_EQ(emulator_->Control("get mode")[0], "4");
  EXPECT_NE(emulator_->Control("get clock")[0].rfind("2020", 0), 0u) << "the computer's clock";
  emulator_->Control("set clock host");
}

TEST_F(Exports, EnormousDocuments) {
  ASSERT_EQ(Open(31, PrinterConfig()), 0);
  // Items that print nothing, so that the printer is not kept busy for
  // hours: the driver still reads and walks all of them.
  std::string huge = "<Unfiscal>";
  constexpr size_t kTenMegabytes = size_t{10} * 1024 * 1024;
  while (huge.size() < kTenMegabytes)
    huge += "<AddInfo Name=\"0123456789\" Data=\"01234567890123456789\"/>";
  huge += "</Unfiscal>";
  EXPECT_EQ(D().x().UnfiscalPrint(31, huge.c_str(), 0), 0);
  const std::string notXml(kTenMegabytes, '<');
  EXPECT_NE(D().x().MenuOperation(31, notXml.c_str(), nullptr), 0);
}

}  // namespace
}  // namespace tessan
