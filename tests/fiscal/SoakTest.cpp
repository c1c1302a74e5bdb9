// The receipt soak: receipts of 1 to 20 items over both framings and both
// transports while the printer corrupts answer bytes, loses answers and
// drops the connection now and then. Every receipt reported done is in the
// journal exactly once with its total; every receipt reported failed is not
// in it. TESSAN_SOAK_RECEIPTS sets how many in all (200 by default;
// scripts/test runs fewer under the sanitizers and wine, and a thousand with
// --long); bench/fiscal_bench runs a longer version, and the rig's soak in
// virtual time runs many more faults.
#include <gtest/gtest.h>

#include "FiscalTestSupport.h"
#include "base/Text.h"
#include "platform/Process.h"
#include "support/ReceiptSoak.h"

namespace tessan::test {
namespace {

constexpr int32_t kSoakDevice = 64;
constexpr int kRoutes = 4;

int SoakReceipts() {
  const auto n = ParseInt64(platform::GetEnv("TESSAN_SOAK_RECEIPTS"));
  return n && *n > 0 ? static_cast<int>(*n) : 200;
}

class Soak : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    std::string error;
    emu_ = StartPrinter(error);
    ASSERT_NE(emu_, nullptr) << error;
    // Prints take no time: the soak is about the link and the fiscal data.
    emu_->Control("set print-ms 0");
    emu_->Control("set report-ms 0");
  }
  void TearDown() override {
    if (!emu_) return;
    emu_->Control("fault clear all");
    emu_->Control("set print-ms 50");
    emu_->Control("set report-ms 300");
  }

  std::unique_ptr<Emulator> emu_;
  TempDir logs_;
};

TEST_P(Soak, EveryReceiptDoneOnceEveryFailedOneNotAtAll) {
  const Route route = GetParam();
  const int receipts = std::max(1, SoakReceipts() / kRoutes);
  Device device(kSoakDevice, Config(*emu_, route, logs_, "<LogLevel>2</LogLevel>"));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;

  // 2 % of the answer frames corrupted, 1 % lost, 0.2 % of the requests
  // met by a dropped connection. Each costs the driver a wait of its own
  // (a lost answer 2 s in the alternative protocol and 45 s in the old one,
  // a corrupted one about 0.35 s in the old protocol, a dropped request on
  // the serial line 2 s in the alternative one), so each kind fires at
  // most so often per route, which keeps the full run to a few minutes;
  // the figures printed show how many fired.
  emu_->Control(Format("seed %d", 11 + route.protocol + 2 * static_cast<int>(route.transport)));
  emu_->Control("fault add corrupt:rate=0.02,count=60");
  emu_->Control("fault add close:rate=0.002,count=10");
  if (route.protocol == 1) {
    emu_->Control("fault add lose-answer:rate=0.01,count=15");
  } else if (route.transport == Transport::kTcp && receipts >= 250) {
    // The old protocol waits 45 s for an answer its ACK announced: the full
    // run shows that recovery once, the short runs leave it out.
    emu_->Control("fault add lose-answer:rate=0.01,count=1");
  }

  SoakOptions options;
  options.receipts = receipts;
  options.seed = 1000 + static_cast<uint64_t>(route.protocol);
  options.prefix = RouteName(route).substr(0, 1) + std::to_string(route.protocol) + "-";
  const SoakFigures f =
      RunReceiptSoak([&](const std::string& command) { return emu_->Control(command); }, options,
                     [&](const std::string& xml) { return device.Fiscal(xml).code; });
  std::printf("[ soak     ] %s: %s\n", RouteName(route).c_str(), SoakLine(f).c_str());
  ExpectEveryReceiptOnce(f, receipts);
  EXPECT_GT(f.faultsFired, 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, Soak,
                         ::testing::Values(Route{Transport::kTcp, 0}, Route{Transport::kTcp, 1},
                                           Route{Transport::kSerial, 0},
                                           Route{Transport::kSerial, 1}),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return RouteName(info.param);
                         });

}  // namespace
}  // namespace tessan::test
