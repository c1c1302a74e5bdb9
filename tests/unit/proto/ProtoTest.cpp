// The protocol object's connection checks and start-up identification
// against a link that answers per command.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/Proto.h"
#include "fpCommon/base/Encoding.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

// A printer reduced to "this command gets that answer" (error code first).
class AnsweringLink : public TLowLvl {
 public:
  AnsweringLink(TLog& log, platform::Clock& clock) : TLowLvl(0, log, 30, clock) {}
  std::string GetLastErrorText() override { return {}; }
  bool SendData(const Bytes&) override { return true; }
  bool RecvChar(uint8_t&, int) override { return false; }
  bool SendRecv(const Bytes& payload, TUFRresult& result) override {
    sent.push_back({CommandCode(), payload});
    const auto it = answers.find(CommandCode());
    SetAnswer(it != answers.end() ? it->second : Bytes{0x37});
    result.Clear();
    return true;
  }

  std::map<uint32_t, Bytes> answers;
  std::vector<std::pair<uint32_t, Bytes>> sent;
};

Bytes StateAnswer() {
  Bytes a(49, 0);
  a[1] = 30;   // operator 30
  a[2] = '3';  // firmware version "3.1"
  a[3] = '1';
  a[4] = 0x39;  // build 12345
  a[5] = 0x30;
  a[6] = 14;  // firmware date 14.03.2025
  a[7] = 3;
  a[8] = 25;
  a[14] = 4;  // shift closed
  a[24] = 5;  // 05.12.2026 13:40:01
  a[25] = 12;
  a[26] = 26;
  a[27] = 13;
  a[28] = 40;
  a[29] = 1;
  a[31] = 0x39;  // serial 12345
  a[32] = 0x30;
  return a;
}

Bytes DeviceTypeAnswer() {
  Bytes a = {0, 0, 4, 1, 2, 250, 0};
  const std::string name = Utf8ToCp1251("ШТРИХ-М-01Ф");
  a.insert(a.end(), name.begin(), name.end());
  return a;
}

class ProtoTest : public ::testing::Test {
 protected:
  std::unique_ptr<TProto> Make(const std::string& parameters, bool withLink = true) {
    std::string error;
    params_ = std::make_unique<TParameters>("<x><P>" + parameters + "</P></x>",
                                            DriverParameterTable(), error);
    EXPECT_EQ(error, "");
    TProto::LinkFactory factory;
    if (withLink) {
      factory = [this](TParameters&, TLog& log, TUFRresult&) {
        auto link = std::make_unique<AnsweringLink>(log, clock_);
        link->answers = answers;
        link_ = link.get();
        return link;
      };
    }
    return std::make_unique<TProto>(*params_, result, *log, callbacks_, clock_, factory);
  }

  test::VirtualClock clock_;
  std::unique_ptr<TLog> log = TLog::InMemory(5, clock_);
  TCallBacks callbacks_{*log};
  std::unique_ptr<TParameters> params_;
  TUFRresult result;
  AnsweringLink* link_ = nullptr;
  std::map<uint32_t, Bytes> answers = {
      {0xFC, DeviceTypeAnswer()}, {0x1F, {0, 4}}, {0x11, StateAnswer()}, {0x28, {0, 30}}};
};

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
  const std::string text = log->RecordsText();
  EXPECT_NE(text.find("Device(Name: ШТРИХ-М-01Ф, Type: 0, SubType: 4, Protocol{Version: 1, "
                      "SubVersion: 2}, Model: 250, Lang: русский)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Received from device (Table 17 row 1 field 17): 4\nFFD version 1.2"),
            std::string::npos);
  EXPECT_NE(text.find("ПО_ККТ[Версия: 3.1, Сборка: 12345, Дата: 14.03.2025]"), std::string::npos);
  EXPECT_NE(text.find("Дата_Время_ККТ[05.12.2026 13:40:01]"), std::string::npos);
  EXPECT_EQ(proto->Printer()->State().serialNumber, "12345");
  EXPECT_EQ(proto->Printer()->State().Mode(), 4);
  // Table 17, row 1, field 17 was asked for with table byte, row word, field
  // byte, after the password the link puts in front.
  ASSERT_GE(link_->sent.size(), 3u);
  EXPECT_EQ(link_->sent[1], (std::pair<uint32_t, Bytes>{0x1F, {30, 0, 0, 0, 17, 1, 0, 17}}));
}

TEST_F(ProtoTest, FfdVersionFromTable17) {
  struct Case {
    Bytes answer;
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {{0, 2}, "1.05", "Received from device (Table 17 row 1 field 17): 2"},
      {{0}, "1.2", "Receiving from device (Table 17 row 1 field 17) answer is too short"},
      {{0, 9}, "1.2", "Received from device (Table 17 row 1 field 17): 9"},
  };
  for (const auto& c : cases) {
    answers[0x1F] = c.answer;
    log = TLog::InMemory(5, clock_);
    result.Clear();
    auto proto = Make("");
    EXPECT_EQ(std::string(FfdVersionName(proto->Printer()->Settings().ffdVersion)), c.name);
    EXPECT_NE(log->RecordsText().find(c.line), std::string::npos) << log->RecordsText();
  }
}

TEST_F(ProtoTest, AFailedIdentificationStopsTheStart) {
  answers[0xFC] = {0x37};
  auto proto = Make("");
  EXPECT_EQ(result.Code(), kLogicError);
  EXPECT_EQ(link_->sent.size(), 1u);
}

TEST_F(ProtoTest, DrawerNumberIsCheckedBeforeSending) {
  auto proto = Make("");
  const size_t before = link_->sent.size();
  TUFRresult r;
  EXPECT_FALSE(proto->OpenDrawer(2, r));
  EXPECT_EQ(r.Code(), kLogicError);
  EXPECT_EQ(r.Message(), "Invalid DrawerNum value 2, must be in limits [0...1]");
  EXPECT_EQ(link_->sent.size(), before);
  EXPECT_TRUE(proto->OpenDrawer(1, r));
  EXPECT_EQ(link_->sent.back(), (std::pair<uint32_t, Bytes>{0x28, {30, 0, 0, 0, 1}}));
}

TEST_F(ProtoTest, OptionsFollowTheFfdVersionAndTable1) {
  answers[0x1F] = {0, 2};  // FFD 1.05; table 1 reads the same value below
  auto proto = Make("");
  TOptionSet options = 0;
  link_->answers[0x1F] = {0, '2', '0', '9', '7', '1', '5', '2', 0};  // 2097152 = bit 21
  proto->GetOptions(options);
  EXPECT_TRUE(HasOption(options, 45));   // CorrectionReceipt below FFD 1.1
  EXPECT_FALSE(HasOption(options, 51));  // CorrectionReceipt2 from FFD 1.1
  EXPECT_FALSE(HasOption(options, 50));  // CheckMarking from FFD 1.2
  EXPECT_TRUE(HasOption(options, 22));   // Slip
  EXPECT_TRUE(HasOption(options, 13));   // ZClearMoney: first byte not zero
  EXPECT_TRUE(HasOption(options, 0));
  EXPECT_FALSE(HasOption(options, 1));
}

}  // namespace
}  // namespace tessan
