// The platform's TCP transport against a listening socket on 127.0.0.1, and
// the TCP link over it against a printer played by a thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "base/Text.h"
#include "platform/TcpTransport.h"

namespace tessan::test {
namespace {

using platform::IoStatus;
using platform::TcpListener;
using platform::TcpTransport;

platform::Clock& Wall() {
  return platform::SystemClock();
}

// The text of the failure the call ends in, or "" when it succeeds.
template <typename F>
std::string ErrorOf(TcpTransport& transport, F call) {
  return call() == IoStatus::kOk ? std::string() : transport.LastError().text;
}

std::unique_ptr<TcpTransport> Client(uint16_t port, int connectTimeoutMs) {
  return std::make_unique<TcpTransport>("127.0.0.1", port, connectTimeoutMs, Wall());
}

TEST(TcpTransport, BytesBothWaysTimeoutsAndClearing) {
  TcpListener listener(Wall());
  auto client = Client(listener.Port(), 2000);
  EXPECT_FALSE(client->IsOpen());
  ASSERT_EQ(client->Open(), IoStatus::kOk) << client->LastError().text;
  EXPECT_TRUE(client->IsOpen());
  auto peer = listener.Accept(2000);
  ASSERT_NE(peer, nullptr);

  const Bytes out = H("02 05 11 1E 00 00 00 0A");
  ASSERT_EQ(client->WriteAll(out.data(), out.size()), IoStatus::kOk);
  Bytes got;
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t byte = 0;
    ASSERT_EQ(peer->ReadByte(byte, 2000), IoStatus::kOk);
    got.push_back(byte);
  }
  EXPECT_EQ(Hex(got), Hex(out));

  const Bytes answer = H("06 02 03");
  ASSERT_EQ(peer->WriteAll(answer.data(), answer.size()), IoStatus::kOk);
  uint8_t byte = 0;
  ASSERT_EQ(client->ReadByte(byte, 2000), IoStatus::kOk);
  EXPECT_EQ(byte, 0x06);
  // What is left over from an earlier exchange and already read into the
  // transport's buffer is discarded, without a system call.
  const uint64_t calls = platform::IoSystemCalls();
  EXPECT_EQ(client->Purge(), IoStatus::kOk);
  EXPECT_EQ(platform::IoSystemCalls(), calls);
  EXPECT_EQ(ErrorOf(*client, [&] { return client->ReadByte(byte, 50); }), "Read timeout (50 ms)");
  EXPECT_TRUE(client->IsOpen());

  peer->Close();
  EXPECT_EQ(ErrorOf(*client, [&] { return client->ReadByte(byte, 2000); }),
            "Connection closed by peer");
  EXPECT_FALSE(client->IsOpen());
}

// One system call brings what has arrived; the bytes are then handed out
// from the buffer.
TEST(TcpTransport, ReadsWhatHasArrivedInOneCall) {
  TcpListener listener(Wall());
  auto client = Client(listener.Port(), 2000);
  ASSERT_EQ(client->Open(), IoStatus::kOk);
  auto peer = listener.Accept(2000);
  ASSERT_NE(peer, nullptr);
  const Bytes frame = H("02 03 11 00 05 17");
  ASSERT_EQ(peer->WriteAll(frame.data(), frame.size()), IoStatus::kOk);
  uint8_t byte = 0;
  ASSERT_EQ(client->ReadByte(byte, 2000), IoStatus::kOk);
  const uint64_t calls = client->SystemCalls();
  Bytes rest;
  for (size_t i = 1; i < frame.size(); ++i) {
    ASSERT_EQ(client->ReadByte(byte, 2000), IoStatus::kOk);
    rest.push_back(byte);
  }
  EXPECT_EQ(Hex(rest), "03 11 00 05 17");
  EXPECT_EQ(client->SystemCalls(), calls) << "the rest came from the buffer";
}

// A time limit that has run out, or that a caller's arithmetic took below
// zero, is a limit of nothing, never an endless wait. Should a wait hang all
// the same, the watchdog closes the peer so that the test ends and fails.
TEST(TcpTransport, ExhaustedOrNegativeTimesNeverWaitWithoutEnd) {
  TcpListener listener(Wall());
  auto client = Client(listener.Port(), -1);
  ASSERT_EQ(client->Open(), IoStatus::kOk);
  auto peer = listener.Accept(2000);
  ASSERT_NE(peer, nullptr);

  const auto bounded = [&](const char* what, auto call) {
    auto done = std::make_shared<std::promise<std::string>>();
    std::thread worker([&client, done, call] { done->set_value(ErrorOf(*client, call)); });
    auto outcome = done->get_future();
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << what << " waits without end";
      peer->Close();
    }
    worker.join();
    return outcome.get();
  };
  for (const int timeout : {0, -1, -1000}) {
    EXPECT_EQ(bounded("ReadByte",
                      [&] {
                        uint8_t byte = 0;
                        return client->ReadByte(byte, timeout);
                      }),
              Format("Read timeout (%d ms)", timeout));
  }
  // The peer reads nothing, so the socket's buffers fill up and sending
  // stalls: the client's own negative limit ends it at once.
  const std::vector<uint8_t> lots(64 << 20);
  EXPECT_EQ(bounded("WriteAll", [&] { return client->WriteAll(lots.data(), lots.size()); }),
            "send(): no progress within -1 ms");
}

TEST(TcpTransport, RefusedConnection) {
  uint16_t port = 0;
  {
    TcpListener listener(Wall());
    port = listener.Port();
  }
  auto client = Client(port, 2000);
  const std::string error = ErrorOf(*client, [&] { return client->Open(); });
  EXPECT_EQ(error.rfind("connect(127.0.0.1:" + std::to_string(port) + "): ", 0), 0u) << error;
  EXPECT_FALSE(client->IsOpen());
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
       {{TAltFraming::BuildFrame(0x11, 1, H("1E 00 00 00")), AltAnswer(0x11, 1, H("00 05"))}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TcpListener listener(Wall());
    std::string printerError;
    std::thread printer([&] {
      auto connection = listener.Accept(5000);
      if (!connection) {
        printerError = "no connection";
        return;
      }
      for (const Step& step : row.steps) {
        Bytes got;
        while (got.size() < step.expect.size()) {
          uint8_t byte = 0;
          if (connection->ReadByte(byte, 5000) != IoStatus::kOk) {
            printerError = connection->LastError().text;
            return;
          }
          got.push_back(byte);
        }
        if (got != step.expect) {
          printerError = "unexpected " + Hex(got);
          return;
        }
        connection->WriteAll(step.reply.data(), step.reply.size());
      }
    });
    auto log = MemoryLog(kLogDevice, Wall());
    TLowLvlTCP link("127.0.0.1", row.protocol, *log, 30, listener.Port(), Wall());
    TUFRresult result;
    EXPECT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
    printer.join();
    EXPECT_EQ(printerError, "");
    EXPECT_EQ(Hex(link.Answer()), "00 05");
  }
}

}  // namespace
}  // namespace tessan::test
