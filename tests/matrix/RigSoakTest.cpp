// The soaks in virtual time. Many receipts of 1 to 20 items through the
// exports against the in-process printer, and many state queries through
// the link alone, while the printer corrupts answers, loses them, refuses
// requests and drops the connection. A lost answer costs the old
// protocol 45 s of waiting, which is free here, so the faults fire far more
// often than the real-time soak can afford. Every receipt reported done is
// in the journal exactly once with its total; every receipt reported failed
// is not in it. TESSAN_RIG_SOAK_RECEIPTS sets how many in all (1000 by
// default), TESSAN_RIG_SOAK_QUERIES how many state queries per framing
// (10000 by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Tessan.drv/link/LowLvlTCP.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Process.h"
#include "rig/Rig.h"
#include "support/HostDevice.h"
#include "support/ReceiptSoak.h"

namespace tessan::rig {
namespace {

constexpr uint16_t kSoakPort = 4311;
constexpr int32_t kDevice = 84;

int FromEnvironment(const char* name, int fallback) {
  const auto n = ParseInt64(platform::GetEnv(name));
  return n && *n > 0 ? static_cast<int>(*n) : fallback;
}

class RigSoak : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { printer_ = &Rig::Instance().Place(kSoakPort, 31 + GetParam()); }
  void TearDown() override { Rig::Instance().Remove(kSoakPort); }

  VirtualPrinter* printer_ = nullptr;
  test::TempDir logs_;
};

TEST_P(RigSoak, EveryReceiptDoneOnceEveryFailedOneNotAtAll) {
  const int protocol = GetParam();
  const int receipts = std::max(1, FromEnvironment("TESSAN_RIG_SOAK_RECEIPTS", 1000) / 2);
  test::HostDevice device(LinkedExports(), kDevice,
                          Rig::Config(kSoakPort, protocol, logs_, "<LogLevel>2</LogLevel>"));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
  // Prints take no time: the soak is about the link and the fiscal data.
  printer_->Control("set print-ms 0");
  printer_->Control("set report-ms 0");
  // 3 % of the answer frames corrupted, 2 % lost, 0.5 % of the requests met
  // by a dropped connection: several faults in most receipts of 20 items.
  printer_->Control("fault add corrupt:rate=0.03");
  printer_->Control("fault add lose-answer:rate=0.02");
  printer_->Control("fault add close:rate=0.005");

  test::SoakOptions options;
  options.receipts = receipts;
  options.seed = 2000 + static_cast<uint64_t>(protocol);
  options.prefix = "V" + std::to_string(protocol) + "-";
  const test::SoakFigures f = test::RunReceiptSoak(
      [&](const std::string& command) { return printer_->Control(command); }, options,
      [&](const std::string& xml) { return device.Fiscal(xml).code; });
  std::printf("[ soak     ] rig, protocol %d: %s\n", protocol, test::SoakLine(f).c_str());
  test::ExpectEveryReceiptOnce(f, receipts);
  EXPECT_GT(f.faultsFired, receipts / 4);
}

// State queries through the link alone: whatever the printer does to the
// frames, every query succeeds and the printer runs each exactly once.
TEST_P(RigSoak, StateQueriesNeverRunTwice) {
  const int protocol = GetParam();
  const int queries = FromEnvironment("TESSAN_RIG_SOAK_QUERIES", 10000);
  printer_->Control("fault add corrupt:rate=0.02");
  printer_->Control("fault add nak:rate=0.01");
  printer_->Control("fault add lose-answer:rate=0.01");
  if (protocol == 0) printer_->Control("fault add drop:rate=0.01");
  auto log = TLog::InMemory(kLogPhysic, Rig::Instance().Clock());
  log->EndInitBlock();
  TLowLvlTCP link("127.0.0.1", static_cast<uint8_t>(protocol), *log, 30, kSoakPort,
                  Rig::Instance().Clock(), nullptr,
                  [](const std::string& host, uint16_t port, int /*connectTimeoutMs*/) {
                    return Rig::Instance().NewClient(host, port);
                  });
  int failures = 0;
  for (int i = 0; i < queries; ++i) {
    TUFRresult result;
    if (!link.SendCommand(0x11, {}, result) && ++failures <= 5)
      ADD_FAILURE() << "query " << i << ": " << result.FullText();
  }
  EXPECT_EQ(failures, 0);
  const auto counters = printer_->Counters();
  EXPECT_GT(counters.at("faults-fired"), queries / 50);
  EXPECT_EQ(counters.at("cmd-11"), queries);
}

INSTANTIATE_TEST_SUITE_P(Protocols, RigSoak, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "Old" : "Alternative";
                         });

}  // namespace
}  // namespace tessan::rig
