// Faults in host code and host memory: on Windows they come back as
// HostFault where the driver touched the host, and a fault that nothing
// catches is reported before it goes on. (Elsewhere the guards only run the
// step, and faulting on purpose would end the test program.)
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/HostCode.h"

namespace tessan {
namespace {

#if defined(_WIN32)

void Dereference(const volatile int* p, int& out) {
  out = *p;
}

// The message of the HostFault the call raises, or "" when none.
template <typename F>
std::string FaultOf(F call) {
  try {
    call();
  } catch (const platform::HostFault& e) {
    return e.what();
  }
  return {};
}

TEST(HostCode, FaultsInHostStepsComeBackAsHostFault) {
  char local[8] = "ok";
  auto* nowhere = reinterpret_cast<char*>(0x10);
  int sink = 0;
  struct Case {
    const char* name;
    std::function<void()> step;
    const char* ending;  // how the description ends
  };
  const Case cases[] = {
      {"callback reading null", [&] { platform::CallHost([&] { Dereference(nullptr, sink); }); },
       "Read of address 00000000"},
      {"copy into nowhere", [&] { platform::CopyToHost(nowhere, local, 4); },
       "Write of address 00000010"},
      {"copy from nowhere", [&] { platform::CopyFromHost(local, nowhere, 4); },
       "Read of address 00000010"},
      {"text from nowhere", [&] { platform::HostText(nowhere); }, "Read of address 00000010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = FaultOf(c.step);
    EXPECT_EQ(fault.rfind("Access violation at address ", 0), 0u) << fault;
    EXPECT_TRUE(fault.ends_with(c.ending)) << fault;
    // The thread is as it was: guards and C++ exceptions still work.
    EXPECT_EQ(FaultOf([&] { platform::CopyToHost(local, "fine", 5); }), "");
    EXPECT_STREQ(local, "fine");
    EXPECT_THROW(throw std::runtime_error("after"), std::runtime_error);
  }
  EXPECT_EQ(platform::HostText("text"), "text");
  EXPECT_EQ(platform::HostText(nullptr), "");
}

std::string g_reported;
const void* g_reportedAt = nullptr;
void Reporter(const std::string& description, const void* address) {
  g_reported = description;
  g_reportedAt = address;
}

TEST(HostCode, AFaultNoGuardCatchesIsReportedBeforeItGoesOn) {
  int sink = 0;
  // The outer guard stands for the host's own handling of the fault.
  const std::string fault = FaultOf([&] {
    platform::CallHost(
        [&] { platform::ReportingFaults(&Reporter, [&] { Dereference(nullptr, sink); }); });
  });
  EXPECT_EQ(fault.rfind("Access violation at address ", 0), 0u) << fault;
  EXPECT_EQ(g_reported, fault);
  EXPECT_NE(g_reportedAt, nullptr);
  // A fault that a nearer guard catches is no report.
  g_reported.clear();
  platform::ReportingFaults(&Reporter, [&] {
    EXPECT_NE(FaultOf([&] { platform::CopyToHost(reinterpret_cast<void*>(0x10), "x", 1); }), "");
  });
  EXPECT_EQ(g_reported, "");
}

#endif

}  // namespace
}  // namespace tessan
