// The protocol object's connection checks and start-up, and the operations
// it carries out itself (options, drawer, status), against a scripted
// printer: a few tables and answers per command.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/Proto.h"
#include "base/Encoding.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "support/LogLines.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::FnStatusAnswer;
using test::StateAnswer;

// Answer to the device-type command: error byte 0, then the bytes the start-up log shows as type
// 0, subtype 4, protocol 1.2 and model 250, then the device name converted to CP1251; the log
// shows the name back in UTF-8.
Bytes DeviceTypeAnswer() {
  Bytes a = {0, 0, 4, 1, 2, 250, 0};
  const std::string name = Utf8ToCp1251("ШТРИХ-М-01Ф");
  a.insert(a.end(), name.begin(), name.end());
  return a;
}

// The printer behind the fake link: settings table values by (table, row,
// field), fonts of 576 dots, and tax rates in table 6.
struct ScriptedPrinter {
  // Values are kept without the leading error byte, which Answer prepends. Start-up needs table 18
  // row 1 field 5, and StartUpFailures erases it to get "Can not read table 18 field 5".
  // GetOptions reads table 1 row 1 field 2.
  std::map<std::tuple<int, int, int>, Bytes> tables = {
      {{17, 1, 17}, {4}},                                                  // FFD 1.2
      {{8, 1, 23}, {1}},                                                   // default font
      {{18, 1, 5}, {0x01}}, {{1, 1, 2}, {0}}, {{2, 3, 1}, {30, 0, 0, 0}},  // cashier 3's password
  };
  // Row r of table 6 answers taxRates[r-1]. The default list holds 500, 700 and 2200, which
  // start-up takes as support for VAT 5%/7% and 22%. The old-firmware list lacks them, so both
  // flags turn off.
  std::vector<int> taxRates = {2000, 1000, 0, 0, 500, 700, 2200};
  // Maps a font number to its character width in dots. On 576-dot paper, font 1 gives 576/12 = 48
  // characters and font 2 gives 576/24 = 24, the line lengths start-up logs.
  std::map<int, int> fontWidths = {{1, 12}, {2, 24}, {3, 8}};
  int claimedTaxRows = 0;  // what table 6's structure claims, when not the real count

  // Handles only table reads, table structure and font parameters. Any other code returns nullopt,
  // so the fake link falls back to its script. p holds the parameters after the password the link
  // strips.
  std::optional<Bytes> Answer(uint32_t code, const Bytes& p) {
    if (code == cmd::k1F_GET_TABLE) {
      const int table = p[0];
      // The row is a little-endian word, so the bytes {17, 1, 0, 17} mean table 17, row 1, field
      // 17.
      const int row = p[1] | p[2] << 8;
      const int field = p[3];
      // The rate goes back as a little-endian word after error 0, e.g. 2200 gives {0, 0x98, 0x08}.
      // Rows past the list fall through to the map, which has no table 6 entries, so they get
      // 0x5D. That refusal is where start-up stops reading rates.
      if (table == 6 && field == 1 && row >= 1 && row <= static_cast<int>(taxRates.size())) {
        return Bytes{0, static_cast<uint8_t>(taxRates[row - 1]),
                     static_cast<uint8_t>(taxRates[row - 1] >> 8)};
      }
      const auto it = tables.find({table, row, field});
      if (it == tables.end()) return Bytes{0x5D};  // table not defined
      Bytes a = {0};
      a.insert(a.end(), it->second.begin(), it->second.end());
      return a;
    }
    if (code == cmd::k2D_GET_TABLE_STRUCT) {
      // Only bytes 41–42 are filled: the row count as a little-endian word. With 65535 claimed
      // rows they are 0xFF, 0xFF; the other bytes stay zero.
      Bytes a(44, 0);
      const int rows = claimedTaxRows > 0 ? claimedTaxRows : static_cast<int>(taxRates.size());
      a[41] = static_cast<uint8_t>(rows);
      a[42] = static_cast<uint8_t>(rows >> 8);
      return a;
    }
    if (code == cmd::k26_GET_FONT_PARAMS) {
      const auto it = fontWidths.find(p[0]);
      // A font the map lacks is refused with 0x33. Otherwise the answer carries the paper width
      // 0x0240 = 576, little-endian, and the font's character width.
      if (it == fontWidths.end()) return Bytes{0x33};
      return Bytes{0, 0x40, 0x02, static_cast<uint8_t>(it->second), 24, 9};  // 576 dots
    }
    return std::nullopt;
  }
};

class ProtoTest : public ::testing::Test {
 protected:
  std::unique_ptr<TProto> Make(const std::string& parameters, bool withLink = true) {
    std::string error;
    params_ = std::make_unique<TParameters>("<x><P>" + parameters + "</P></x>",
                                            DriverParameterTable(), error);
    EXPECT_EQ(error, "");
    TProto::LinkFactory factory;
    if (withLink) {
      // TProto calls this to build its link. The script is copied, so the fixture's Answer must
      // come before Make to reach that link. onCommand, by contrast, reads printer_ live, so later
      // changes to printer_ reach the existing link. link_ does not own the link: it points at the
      // newest one and is valid only while the proto owning it lives.
      factory = [this](TParameters&, TLog& log, FrameTrace&, TUFRresult&) {
        auto link = std::make_unique<test::FakePrinterLink>(log, clock_);
        link->script = script_;
        link->onCommand = [this](uint32_t code, const Bytes& p) {
          return printer_.Answer(code, p);
        };
        link_ = link.get();
        return link;
      };
    }
    return std::make_unique<TProto>(*params_, result, *log, callbacks_, clock_, factory);
  }
  // Changes only the fixture's script, so only links made by later Make calls see it; the live
  // link needs link_->Answer.
  void Answer(uint32_t code, std::vector<Bytes> answers) {
    script_[code] = std::deque<Bytes>(answers.begin(), answers.end());
  }
  std::string LogText() const { return log->RecordsText(); }

  test::VirtualClock clock_;
  // Must stay after clock_ and before callbacks_, which is built over *log; members are
  // initialized in declaration order.
  std::unique_ptr<TLog> log = TLog::InMemory(5, clock_);
  TCallBacks callbacks_{*log};
  std::unique_ptr<TParameters> params_;
  // Every Make in a test shares this result, so the loops clear it before each new proto.
  TUFRresult result;
  test::FakePrinterLink* link_ = nullptr;
  ScriptedPrinter printer_;
  // Answers every start-up needs, each led by its error byte; a single scripted answer repeats for
  // every call.
  std::map<uint32_t, std::deque<Bytes>> script_ = {
      {cmd::kFC_GET_DEVICE_TYPE, {DeviceTypeAnswer()}},
      {cmd::k11_GET_STATE, {StateAnswer()}},
      {cmd::k28_OPEN_DRAWER, {{0, 30}}},
      {cmd::k1E_SET_TABLE, {{0}}},
      {cmd::k2E_GET_FIELD_STRUCT, {test::FieldStructAnswer(4)}},
  };
};

// Each case breaks one connection parameter and builds without a link factory. The result must
// name the offending parameter, and no link may exist.
TEST_F(ProtoTest, ConnectionParametersAreCheckedBeforeAnythingOpens) {
  struct Case {
    const char* parameters;
    const char* text;
  };
  const Case cases[] = {
      {"<Protocol>2</Protocol>", "Protocol"},
      {"<PhysicLayer>3</PhysicLayer>", "PhysicalLayer: 3"},
      {"<COMbaud>14400</COMbaud>", "COMbaud"},
      {"<COMnum>first</COMnum>", "COMnum"},
      {"<PhysicLayer>1</PhysicLayer><TCPaddress></TCPaddress>", "TCPaddress"},
      {"<PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1</TCPaddress><TCPport>0</TCPport>",
       "TCPport"},
      {"<PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1</TCPaddress><TCPport>70000</TCPport>",
       "TCPport"},
  };
  for (const auto& c : cases) {
    result.Clear();
    auto proto = Make(c.parameters, false);
    EXPECT_EQ(result.Code(), kAssertInvalidXMLInitializationParams) << c.parameters;
    EXPECT_EQ(result.Message(), c.text);
    EXPECT_EQ(proto->Link(), nullptr);
  }
}

TEST_F(ProtoTest, StartUpIdentifiesThePrinter) {
  auto proto = Make("");
  ASSERT_EQ(result.Code(), 0) << result.FullText();
  const std::string text = LogText();
  for (const char* line : {
           "Device(Name: ШТРИХ-М-01Ф, Type: 0, SubType: 4, Protocol{Version: 1, SubVersion: 2}, "
           "Model: 250, Lang: русский)",
           "Received from device (Table 17 row 1 field 17): 4\nFFD version 1.2",
           "ПО_ККТ[Версия: 3.1, Сборка: 12345, Дата: 14.03.2025]",
           "Дата_Время_ККТ[05.12.2026 13:40:01]",
           "Paper width: 576, Font1 width: 12, LineLength: 48\nLineLength from device: 48",
           "Paper width: 576, Font2 width: 24, LineLength: 24\nBoldLineLength from device: 24",
           "Default font number: 1",
           "СНО по умолчанию      : 1 ОСН",
       }) {
    // On failure the whole log is printed, so it can be compared with the line that is missing.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  const PrinterSettings& settings = proto->Printer()->Settings();
  EXPECT_EQ(settings.lineLength, 48);
  EXPECT_EQ(settings.boldLineLength, 24);
  EXPECT_EQ(settings.defaultFont, 1);
  EXPECT_TRUE(settings.vat57Supported);
  EXPECT_TRUE(settings.vat22Supported);
  // The serial number comes from the state answer, not from the device-type answer.
  EXPECT_EQ(proto->Printer()->State().serialNumber, "12345");
  // Table 17, row 1, field 17 was asked for with table byte, row word, field
  // byte, after the password the link puts in front.
  EXPECT_EQ(link_->sent[1], (test::SentCommand{cmd::k1F_GET_TABLE, {17, 1, 0, 17}}));
  EXPECT_EQ(link_->Count(cmd::k1E_SET_TABLE), 0);  // the administrator is operator 30
}

TEST_F(ProtoTest, StartUpSettingsFromParametersAndFirmware) {
  printer_.taxRates = {2000, 1000, 0, 0, 1800};  // an old firmware
  // Line lengths given as parameters win over the device's: the log says "by param" and never
  // "from device".
  auto proto = Make("<LineLength>40</LineLength><BoldLineLength>20</BoldLineLength>");
  ASSERT_EQ(result.Code(), 0) << result.FullText();
  const PrinterSettings& settings = proto->Printer()->Settings();
  EXPECT_EQ(settings.lineLength, 40);
  EXPECT_EQ(settings.boldLineLength, 20);
  // Without 500 and 700, and without 2200, in table 6, both flags must be false, each with its own
  // warning.
  EXPECT_FALSE(settings.vat57Supported);
  EXPECT_FALSE(settings.vat22Supported);
  EXPECT_TRUE(test::HasLine(*log, kLogAlways, "LineLength by param: 40"));
  EXPECT_TRUE(test::HasLine(*log, kLogWarning, "НДС 5% и 7% не поддерживаются в прошивке"));
  EXPECT_TRUE(test::HasLine(*log, kLogWarning, "НДС 22% и 22/122 не поддерживаются в прошивке"));
  EXPECT_EQ(LogText().find("LineLength from device"), std::string::npos);

  // A table claiming every row there is is read only as far as it answers.
  printer_.claimedTaxRows = 65535;
  // The new proto makes a new link, so link_ and its sent list cover only this start-up: 3 + 7
  // answered rows + 1 refused row gives 11 table reads.
  proto = Make("");
  ASSERT_EQ(result.Code(), 0) << result.FullText();
  // Three reads before table 6 (FFD version, default font, taxation), then
  // its rows up to the first one the printer refuses.
  EXPECT_EQ(test::ParamsOf(*link_, cmd::k1F_GET_TABLE).size(), 3u + printer_.taxRates.size() + 1);
}

TEST_F(ProtoTest, FfdVersionFromTable17) {
  struct Case {
    Bytes value;
    const char* name;
    const char* line;
  };
  // An unknown value 9 and a missing value both fall back to 1.2 and differ only in their log
  // lines.
  const Case cases[] = {
      {{2}, "1.05", "Received from device (Table 17 row 1 field 17): 2"},
      {{}, "1.2", "Receiving from device (Table 17 row 1 field 17) answer is too short"},
      {{9}, "1.2", "Received from device (Table 17 row 1 field 17): 9"},
  };
  for (const auto& c : cases) {
    printer_.tables[{17, 1, 17}] = c.value;
    // A fresh log for each case, so the searched line can only come from this start-up.
    log = TLog::InMemory(5, clock_);
    result.Clear();
    auto proto = Make("");
    EXPECT_EQ(std::string(FfdVersionName(proto->Printer()->Settings().ffdVersion)), c.name);
    EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
  }
}

TEST_F(ProtoTest, StartUpFailures) {
  // The device type is refused: nothing more is asked.
  Answer(cmd::kFC_GET_DEVICE_TYPE, {{0x37}});
  auto proto = Make("");
  EXPECT_EQ(result.Code(), kLogicError);
  EXPECT_EQ(link_->sent.size(), 1u);

  // Table 18 cannot be read.
  Answer(cmd::kFC_GET_DEVICE_TYPE, {DeviceTypeAnswer()});
  // The device type is restored for the next link. Erasing the entry makes the map lookup answer
  // 0x5D.
  printer_.tables.erase({18, 1, 5});
  result.Clear();
  proto = Make("");
  EXPECT_EQ(result.Code(), kLogicError);
  EXPECT_EQ(result.Message(), "Can not read table 18 field 5");
}

// Cashier 3 holds the administrator's password: it is given the next
// password, and the printer then knows the administrator by it.
TEST_F(ProtoTest, AdministratorPasswordIsSeparatedFromACashiers) {
  // The states come in order: operator 30, then cashier 3 named, then operator 30 again, so there
  // is a single write. That write is table 2, row 3 as a word, field 1, and password 31 as four
  // little-endian bytes, one past PasswAdmin 30.
  Answer(cmd::k11_GET_STATE, {StateAnswer(), StateAnswer(4, 0, 0x82, 3), StateAnswer()});
  auto proto = Make("<PasswAdmin>30</PasswAdmin>");
  ASSERT_EQ(result.Code(), 0) << result.FullText();
  EXPECT_TRUE(
      test::HasLine(*log, kLogWarning, "Cashier 3 use SysAdmin passwd. Program it to Operator."));
  EXPECT_EQ(test::ParamsOf(*link_, cmd::k1E_SET_TABLE),
            (std::vector<Bytes>{{2, 3, 0, 1, 31, 0, 0, 0}}));

  // A printer that keeps naming a cashier gives up after 31 rounds.
  Answer(cmd::k11_GET_STATE, {StateAnswer(), StateAnswer(4, 0, 0x82, 3)});
  result.Clear();
  // The last scripted state repeats, so every round names cashier 3 again. Start-up then stops
  // with kProtocolNotSupported after 31 writes.
  proto = Make("<PasswAdmin>30</PasswAdmin>");
  EXPECT_EQ(result.Code(), kProtocolNotSupported);
  EXPECT_EQ(result.Message(), "Unable to write Operator password.");
  EXPECT_EQ(link_->Count(cmd::k1E_SET_TABLE), 31);
}

TEST_F(ProtoTest, DrawerAndMenu) {
  auto proto = Make("");
  test::DialogHost host;
  // Dialogs reach the host through callbacks_. With no answers scripted, it answers Ok.
  host.Attach(callbacks_);
  // The refused drawer number must leave this count unchanged, which proves the check runs before
  // anything is sent. Drawer 1 then goes out as a single parameter byte.
  const size_t before = link_->sent.size();
  TUFRresult r;
  EXPECT_FALSE(proto->OpenDrawer(2, r));
  EXPECT_EQ(r.Code(), kLogicError);
  EXPECT_EQ(r.Message(), "Invalid DrawerNum value 2, must be in limits [0...1]");
  EXPECT_EQ(link_->sent.size(), before);
  EXPECT_TRUE(proto->OpenDrawer(1, r));
  EXPECT_EQ(link_->sent.back(), (test::SentCommand{cmd::k28_OPEN_DRAWER, {1}}));

  std::string error;
  TMenuOperation item(
      R"(<MenuOperation OperationId="{x}"><Parameter>5</Parameter></MenuOperation>)", error);
  item.parameter = "5";
  TMenuOperationResult reply("{x}");
  EXPECT_FALSE(proto->MenuOperation(item, reply, r));
  EXPECT_EQ(r.Message(), "Unsupported menu item with parameter 5");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Error");
}

TEST_F(ProtoTest, OptionsFollowTheFfdVersionAndTable1) {
  printer_.tables[{17, 1, 17}] = {2};  // FFD 1.05
  auto proto = Make("");
  TOptionSet options = 0;
  // This is changed after Make yet still seen, because onCommand reads printer_ when the command
  // arrives. The value is ASCII digits ending in 0.
  printer_.tables[{1, 1, 2}] = {'2', '0', '9', '7', '1', '5', '2', 0};  // 2097152 = bit 21
  proto->GetOptions(options);
  EXPECT_TRUE(HasOption(options, 45));   // CorrectionReceipt below FFD 1.1
  EXPECT_FALSE(HasOption(options, 51));  // CorrectionReceipt2 from FFD 1.1
  EXPECT_FALSE(HasOption(options, 50));  // CheckMarking from FFD 1.2
  EXPECT_TRUE(HasOption(options, 22));   // Slip
  EXPECT_TRUE(HasOption(options, 13));   // ZClearMoney: first byte not zero
  EXPECT_TRUE(HasOption(options, 0));
  EXPECT_FALSE(HasOption(options, 1));
}

// Each group of status fields costs its commands only when one of its
// fields is asked for.
TEST_F(ProtoTest, StatusFieldsComeFromTheirCommands) {
  // With UseFnSerial 2 the serial reads as the storage number, then '#', then the device serial,
  // as checked below.
  auto proto = Make("<UseFnSerial>2</UseFnSerial>");
  ASSERT_EQ(result.Code(), 0) << result.FullText();
  // These replace the answers in the live link's own script.
  link_->Answer(cmd::k11_GET_STATE, {StateAnswer(2, 0, 0x0802)});  // drawer open, no paper
  link_->Answer(cmd::kFF40_GET_SHIFT_STATUS, {{0, 1, 8, 0, 3, 0}});
  // This takes the place of the printer_ hook. Register reads get error 0, operator 30 and a
  // six-byte value whose low byte is the register number; all else uses the script. So the sold
  // value is 193 + 197 + 201 + 205 = 796, and the cash register reads 241.
  link_->onCommand = [](uint32_t code, const Bytes& p) -> std::optional<Bytes> {
    if (code != cmd::k1A_GET_CASH_REG_VALUE) return std::nullopt;
    return Bytes{0, 30, p[0], 0, 0, 0, 0, 0};  // every register holds its own number
  };
  Bytes fn = FnStatusAnswer(0, 321);
  fn[5] = 0x02;  // the storage's memory is nearly full
  link_->Answer(cmd::kFF01_GET_FN_STATUS, {fn});
  link_->Answer(cmd::kFF39_GET_OFD_STATUS, {{0, 0, 0, 2, 0, 0, 0, 0, 0, 26, 12, 4, 10, 30}});
  link_->Answer(cmd::kFF03_GET_FN_EXPIRED_DATE, {{0, 26, 12, 5}});  // the clock's today

  struct Case {
    uint32_t fields;
    std::vector<uint32_t> commands;
  };
  // Each case requests some fields and expects exactly those commands, in order. The sold value
  // costs four register reads, and no fields costs no command.
  const Case cases[] = {
      {UFR_SF_DRAWER_OPENED | UFR_SF_PAPER_STATUS, {cmd::k11_GET_STATE}},
      {UFR_SF_LAST_SHIFT_NUM, {cmd::kFF40_GET_SHIFT_STATUS}},
      {UFR_SF_SALED_VALUE, std::vector<uint32_t>(4, cmd::k1A_GET_CASH_REG_VALUE)},
      {UFR_SF_EKLZ_DAYS_NEAR_END, {cmd::kFF03_GET_FN_EXPIRED_DATE}},
      {0, {}},
  };
  for (const Case& c : cases) {
    // Clearing sent makes Codes() show only this GetStatus's commands.
    link_->sent.clear();
    proto->Status().ResetRequests(c.fields);
    TUFRresult r;
    ASSERT_TRUE(proto->GetStatus(r)) << r.FullText();
    EXPECT_EQ(link_->Codes(), c.commands) << std::hex << c.fields;
  }

  // All fields at once; each value below comes from the answers scripted above.
  proto->Status().ResetRequests(0xFFFFFFFF);
  TUFRresult r;
  ASSERT_TRUE(proto->GetStatus(r)) << r.FullText();
  TfpStatus& s = proto->Status();
  EXPECT_TRUE(s.DrawerOpened().Value());
  EXPECT_EQ(s.PaperStatus().Value(), 1);
  EXPECT_EQ(s.Shift().Value(), ShiftState::Opened);
  EXPECT_EQ(s.LastShiftNum().Value(), 7);
  EXPECT_EQ(s.LastReceiptNum().Value(), 3);
  EXPECT_EQ(s.CashRegValue().Value(), 241);
  EXPECT_EQ(s.SaledValue().Value(), 193 + 197 + 201 + 205);
  EXPECT_EQ(s.LastDocNum().Value(), 321);
  EXPECT_TRUE(s.EKLZnearEnd().Value());
  EXPECT_EQ(s.OFDunSentCount().Value(), 2);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", s.OFDoldestUnSent().Value()), "04.12.2026 10:30");
  EXPECT_EQ(s.SerialNum().Value(), "9999078900001234#12345");
  EXPECT_EQ(s.EKLZdaysNearEnd().Value(), 1);  // expires today

  link_->Answer(cmd::kFF03_GET_FN_EXPIRED_DATE, {{0, 26, 12, 4}});  // yesterday
  proto->Status().ResetRequests(UFR_SF_EKLZ_DAYS_NEAR_END);
  ASSERT_TRUE(proto->GetStatus(r));
  // An expiry date of yesterday gives 0 days, against 1 for today.
  EXPECT_EQ(s.EKLZdaysNearEnd().Value(), 0);
  // Month 13 is invalid, and the message shows the three bytes in hex: 26, 13, 40 as 1A 0D 28. No
  // new ResetRequests comes first, yet this answer is read, so the field stays requested after the
  // previous GetStatus.
  link_->Answer(cmd::kFF03_GET_FN_EXPIRED_DATE, {{0, 26, 13, 40}});
  EXPECT_FALSE(proto->GetStatus(r));
  EXPECT_EQ(r.Message(), "Invalid FN date expired format: 1A 0D 28");
}

}  // namespace
}  // namespace tessan
