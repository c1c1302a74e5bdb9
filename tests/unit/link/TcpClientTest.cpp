// The platform TCP client against a listening socket on 127.0.0.1, and the
// TCP link over it against a printer played by a thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "base/Text.h"
#include "platform/TcpClient.h"

namespace tessan::test {
namespace {

using platform::TcpClient;
using platform::TcpError;
using platform::TcpListener;

// The message of the TcpError the call raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F call) {
  try {
    call();
  } catch (const TcpError& e) {
    return e.what();
  }
  return {};
}

TEST(TcpClient, BytesBothWaysTimeoutsAndClearing) {
  TcpListener listener;
  auto client = TcpClient::Create("127.0.0.1", listener.Port(), 2000);
  EXPECT_FALSE(client->Connected());
  client->Connect();
  EXPECT_TRUE(client->Connected());
  auto peer = listener.Accept(2000);
  ASSERT_NE(peer, nullptr);

  const Bytes out = H("02 05 11 1E 00 00 00 0A");
  client->WriteAll(out.data(), out.size());
  Bytes got;
  for (size_t i = 0; i < out.size(); ++i)
    got.push_back(peer->ReadByte(2000));
  EXPECT_EQ(Hex(got), Hex(out));

  const Bytes answer = H("06 02 03");
  peer->WriteAll(answer.data(), answer.size());
  EXPECT_EQ(client->ReadByte(2000), 0x06);
  // What is left over from an earlier exchange is discarded.
  client->ClearInput();
  EXPECT_EQ(ErrorOf([&] { client->ReadByte(50); }), "Read timeout (50 ms)");
  EXPECT_TRUE(client->Connected());

  peer->Close();
  EXPECT_EQ(ErrorOf([&] { client->ReadByte(2000); }), "Connection closed by peer");
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(ErrorOf([&] { client->ReadByte(10); }), "Not connected");
}

// A time limit that has run out, or that a caller's arithmetic took below
// zero, is a limit of nothing, never an endless wait. Should a wait hang all
// the same, the watchdog closes the peer so that the test ends and fails.
TEST(TcpClient, ExhaustedOrNegativeTimesNeverWaitWithoutEnd) {
  TcpListener listener;
  auto client = TcpClient::Create("127.0.0.1", listener.Port(), -1);
  client->Connect();
  auto peer = listener.Accept(2000);
  ASSERT_NE(peer, nullptr);

  const auto bounded = [&](const char* what, auto call) {
    auto done = std::make_shared<std::promise<std::string>>();
    std::thread worker([done, call] { done->set_value(ErrorOf(call)); });
    auto outcome = done->get_future();
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << what << " waits without end";
      peer->Close();
    }
    worker.join();
    return outcome.get();
  };
  for (const int timeout : {0, -1, -1000}) {
    EXPECT_EQ(bounded("ReadByte", [&] { client->ReadByte(timeout); }),
              Format("Read timeout (%d ms)", timeout));
  }
  // The peer reads nothing, so the socket's buffers fill up and sending
  // stalls: the client's own negative limit ends it at once.
  const std::vector<uint8_t> lots(64 << 20);
  EXPECT_EQ(bounded("WriteAll", [&] { client->WriteAll(lots.data(), lots.size()); }),
            "send(): no progress within -1 ms");
}

TEST(TcpClient, RefusedConnection) {
  uint16_t port = 0;
  {
    TcpListener listener;
    port = listener.Port();
  }
  auto client = TcpClient::Create("127.0.0.1", port, 2000);
  const std::string error = ErrorOf([&] { client->Connect(); });
  EXPECT_EQ(error.rfind("connect(127.0.0.1:" + std::to_string(port) + "): ", 0), 0u) << error;
  EXPECT_FALSE(client->Connected());
}

// The printer's side of a conversation: for each step, the bytes it expects
// and the bytes it answers with.
struct Step {
  Bytes expect;
  Bytes reply;
};

TEST(TcpLinkOverLoopback, OneCommandInEachProtocol) {
  struct Row {
    const char* name;
    uint8_t protocol;
    std::vector<Step> steps;
  } rows[] = {
      {"old protocol",
       TLowLvl::kOldProtocol,
       {{H("05"), H("15")},
        {H("02 05 11 1E 00 00 00 0A"), Cat({H("06"), H("02 03 11 00 05 17")})},
        {H("06"), {}}}},
      {"alternative protocol",
       TLowLvl::kAltProtocol,
       {{TAltProtocol::BuildFrame(0x11, 1, H("1E 00 00 00")), AltAnswer(0x11, 1, H("00 05"))}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TcpListener listener;
    std::string printerError;
    std::thread printer([&] {
      try {
        auto connection = listener.Accept(5000);
        if (!connection) throw TcpError("no connection");
        for (const Step& step : row.steps) {
          Bytes got;
          while (got.size() < step.expect.size())
            got.push_back(connection->ReadByte(5000));
          if (got != step.expect) throw TcpError("unexpected " + Hex(got));
          connection->WriteAll(step.reply.data(), step.reply.size());
        }
      } catch (const std::exception& e) {
        printerError = e.what();
      }
    });
    auto log = MemoryLog(kLogDevice, platform::SystemClock());
    TLowLvlTCP link("127.0.0.1", row.protocol, *log, 30, listener.Port(), platform::SystemClock());
    TUFRresult result;
    EXPECT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
    printer.join();
    EXPECT_EQ(printerError, "");
    EXPECT_EQ(Hex(link.Answer()), "00 05");
  }
}

}  // namespace
}  // namespace tessan::test
