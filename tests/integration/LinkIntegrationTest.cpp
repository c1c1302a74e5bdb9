// The driver's link and device against the virtual printer, over TCP and a
// serial line (a pseudo-terminal), in both framings, with and without faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "base/Text.h"
#include "fpCommon/host/DeviceTable.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "support/Emulator.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

enum class Transport { Tcp, Serial };

struct Route {
  Transport transport;
  uint8_t protocol;
};

std::string Name(const Route& route) {
  return std::string(route.transport == Transport::Tcp ? "Tcp" : "Serial") +
         (route.protocol == 0 ? "Old" : "Alternative");
}

// How gtest shows a route (in test lists and failures).
void PrintTo(const Route& route, std::ostream* os) {
  *os << Name(route);
}

std::string RouteName(const ::testing::TestParamInfo<Route>& info) {
  return Name(info.param);
}

// How many state queries the fault soak runs (200 by default; scripts/test
// runs fewer under the sanitizers and wine, and a thousand with --long; the
// rig's soak in virtual time runs many more).
int SoakQueries() {
  const auto n = ParseInt64(platform::GetEnv("TESSAN_SOAK_QUERIES"));
  return n && *n > 0 ? static_cast<int>(*n) : 200;
}

std::string Tail(const std::string& text) {
  return text.size() > 20000 ? text.substr(text.size() - 20000) : text;
}

class LinkAgainstEmulator : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    std::string error;
    test::Emulator::Options options;
    options.pty = GetParam().transport == Transport::Serial;
    emu_ = test::Emulator::Start(options, error);
    ASSERT_NE(emu_, nullptr) << error;
    log_ = TLog::InMemory(kLogPhysic, platform::SystemClock());
    log_->EndInitBlock();
  }

  std::unique_ptr<TLowLvl> MakeLink() {
    const Route r = GetParam();
    if (r.transport == Transport::Tcp) {
      return std::make_unique<TLowLvlTCP>("127.0.0.1", r.protocol, *log_, 30, emu_->TcpPort(),
                                          platform::SystemClock());
    }
    auto link = std::make_unique<TLowLvlCOM>(emu_->ComPort(), r.protocol, *log_, 30, 115200,
                                             platform::SystemClock());
    EXPECT_EQ(link->GetLastErrorText(), "");
    return link;
  }

  std::unique_ptr<test::Emulator> emu_;
  std::unique_ptr<TLog> log_;
};

TEST_P(LinkAgainstEmulator, StateQueriesAndDeviceErrors) {
  auto link = MakeLink();
  TUFRresult result;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(link->SendCommand(0x11, {}, result)) << result.FullText();
    EXPECT_EQ(link->bGetAnswData(1), 30);  // the administrator's password was used
  }
  // A command the printer does not know: device error 0x37 with its name.
  EXPECT_FALSE(link->SendCommand(0x8F, {}, result));
  EXPECT_EQ(result.Code(), kLogicError);
  EXPECT_EQ(result.Message(),
            "Ошибка ФР 55 (37h) Команда не поддерживается в данной реализации ККТ");
  EXPECT_EQ(emu_->Counters()["cmd-11"], 20);
}

TEST_P(LinkAgainstEmulator, FaultsNeverMakeACommandRunTwice) {
  const Route r = GetParam();
  const int queries = SoakQueries();
  emu_->Control("seed 7");
  emu_->Control("fault add corrupt:rate=0.02");
  emu_->Control("fault add nak:rate=0.01");
  if (r.protocol == TLowLvl::kAltProtocol) {
    emu_->Control("fault add lose-answer:rate=0.01");
  } else {
    // The old protocol waits 45 s for an answer announced by ACK: the full
    // run shows that recovery once, the short runs leave it out.
    if (queries >= 1000) emu_->Control(Format("fault add lose-answer:frame=%d", queries / 2));
    emu_->Control("fault add drop:rate=0.01");
  }
  auto link = MakeLink();
  int failures = 0;
  for (int i = 0; i < queries; ++i) {
    TUFRresult result;
    if (!link->SendCommand(0x11, {}, result)) {
      ++failures;
      ADD_FAILURE() << "query " << i << ": " << result.FullText();
    }
  }
  EXPECT_EQ(failures, 0);
  const auto counters = emu_->Counters();
  EXPECT_GT(counters.at("faults-fired"), 0);
  // Every query was a new command for the driver; the printer ran each once.
  EXPECT_EQ(counters.at("cmd-11"), queries) << Tail(log_->RecordsText());
}

INSTANTIATE_TEST_SUITE_P(Routes, LinkAgainstEmulator,
                         ::testing::Values(Route{Transport::Tcp, 0}, Route{Transport::Tcp, 1},
                                           Route{Transport::Serial, 0},
                                           Route{Transport::Serial, 1}),
                         RouteName);

// A whole device (parameters, log, protocol object) opened on each route.
class DeviceAgainstEmulator : public LinkAgainstEmulator {};

TEST_P(DeviceAgainstEmulator, OpensIdentifiesAndAnswers) {
  const Route r = GetParam();
  test::TempDir dir;
  const std::string route = r.transport == Transport::Tcp ? emu_->TcpParameters(r.protocol)
                                                          : emu_->ComParameters(r.protocol);
  const std::string config =
      "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogLevel>4</LogLevel>"
      "<LogsFolderPath>" +
      dir.Path() + "</LogsFolderPath>" + route + "</Parameters></xmlConfig>";
  std::vector<char> reply(UFR_REPLY_BUFFER_SIZE);
  TDeviceTable table(DriverProtoClass(), platform::SystemClock());
  ASSERT_EQ(table.Open(5, config, nullptr, nullptr, reply.data()), 0)
      << table.Find(5)->LastResult().message;
  const std::string xml = reply.data();
  EXPECT_NE(xml.find("<Option Name=\"CheckMarking\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("operationId=\"{1223134F-1398-4972-AB0B-2CDE9E639EAA}\""), std::string::npos);
  auto device = table.Find(5);
  UFRStatus status{};
  status.Size = sizeof status;
  EXPECT_EQ(device->GetStatus(&status, UFR_SF_READY_BUSY), 0);
  EXPECT_EQ(device->OpenDrawer(0), 0);
  EXPECT_EQ(device->OpenDrawer(2), kLogicError);
  EXPECT_EQ(device->LastResult().message, "Invalid DrawerNum value 2, must be in limits [0...1]");
  device->Log()->Flush();
  const std::string log = test::ReadFile(device->Log()->CurrentFileName());
  EXPECT_NE(log.find("Device(Name: ШТРИХ-М-01Ф, Type: 0, SubType: 4, Protocol{Version: 1, "
                     "SubVersion: 2}, Model: 250, Lang: русский)"),
            std::string::npos);
  EXPECT_NE(log.find("FFD version 1.2"), std::string::npos);
  EXPECT_NE(log.find("ПО_ККТ[Версия: "), std::string::npos);
  EXPECT_NE(log.find("Дата_Время_ККТ["), std::string::npos);
  table.Close(5);
}

INSTANTIATE_TEST_SUITE_P(Routes, DeviceAgainstEmulator,
                         ::testing::Values(Route{Transport::Tcp, 0}, Route{Transport::Tcp, 1},
                                           Route{Transport::Serial, 0},
                                           Route{Transport::Serial, 1}),
                         RouteName);

}  // namespace
}  // namespace tessan
