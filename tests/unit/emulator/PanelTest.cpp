// The panel over real HTTP on a free loopback port, beside the printer's
// event loop: its page, its reading of the printer, its one-click changes,
// clear errors for bad requests, and a printer whose TCP side goes on
// undisturbed by them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "EmuTestSupport.h"
#include "core/link/Trace.h"
#include "core/picture/TapePicture.h"
#include "panel/Panel.h"
#include "posix/Net.h"
#include "posix/Server.h"

namespace tessan::emu::test {
namespace {

struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<posix::Server>(
        emu_, trace_, posix::ServerConfig{0, std::nullopt, std::nullopt, 0});
    std::string error;
    ASSERT_TRUE(server_->Open(error)) << error;
    std::string font;
    renderer_.OpenDefault(font, error);  // without a font the text stays blank
    panel_ = std::make_unique<panel::Panel>(
        emu_, trace_, [this](const std::function<void()>& job) { return server_->RunOnLoop(job); },
        renderer_);
    ASSERT_TRUE(panel_->Open(0, error)) << error;
    ASSERT_GT(panel_->Port(), 0);
    panel_->Follow(nullptr);
    emu_.Model().State().tape.SetListener(panel_.get());
    panel_->Start();
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    panel_->Stop();
    emu_.Model().State().tape.SetListener(nullptr);
  }

  // One request on a connection of its own.
  Reply Http(const std::string& method, const std::string& path, const std::string& body = "") {
    posix::LoopbackClient client;
    EXPECT_TRUE(client.Connect(panel_->Port()));
    std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!body.empty() || method == "POST") {
      request +=
          "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    EXPECT_TRUE(client.Send(request + "\r\n" + body));
    const std::string raw = client.Read(1 << 22, 5000);
    Reply r;
    const size_t end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos) return r;
    r.status = std::stoi(raw.substr(9, 3));
    r.head = raw.substr(0, end);
    r.body = raw.substr(end + 4);
    return r;
  }

  // The printer's TCP side: the old protocol's beep (13) answered in full.
  void PrinterAnswers() {
    posix::LoopbackClient printer;
    ASSERT_TRUE(printer.Connect(server_->TcpPort()));
    const Bytes frame = OldFrame(Request(0x13, kAdmin));
    ASSERT_TRUE(printer.Send(frame.data(), frame.size()));
    EXPECT_EQ(printer.Read(7, 2000), ToString({0x06, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
    ASSERT_TRUE(printer.Send("\x06"));
  }

  // The printer's TCP side: a cash deposit (50), which prints and cuts.
  void PrinterCuts() {
    posix::LoopbackClient printer;
    ASSERT_TRUE(printer.Connect(server_->TcpPort()));
    Bytes amount;
    PutLE(amount, 10000, 5);
    const Bytes frame = OldFrame(Request(0x50, kAdmin, amount));
    ASSERT_TRUE(printer.Send(frame.data(), frame.size()));
    // ACK, STX, LEN, then 50, the error, the operator and the document
    // number, then the LRC.
    const std::string answer = printer.Read(9, 2000);
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[4], '\0') << "no device error";
    ASSERT_TRUE(printer.Send("\x06"));
  }

  platform::Clock& clock_ = platform::SystemClock();
  Emulator emu_{clock_, ProtocolChoice::kAuto, 1};
  Trace trace_{clock_, nullptr};
  TapeRenderer renderer_;
  std::unique_ptr<posix::Server> server_;
  std::unique_ptr<panel::Panel> panel_;
  std::thread thread_;
};

TEST_F(PanelTest, PageStateAndOneClickChanges) {
  const Reply page = Http("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("<title>tessan-emu panel</title>"), std::string::npos);
  EXPECT_EQ(page.body.find("http://"), std::string::npos) << "nothing from outside";
  EXPECT_EQ(page.body.find("https://"), std::string::npos) << "nothing from outside";

  EXPECT_NE(Http("GET", "/api/snapshot").body.find("paper 1\\n"), std::string::npos);
  const Reply set = Http("POST", "/api/control", "set paper 0\n");
  EXPECT_EQ(set.status, 200);
  EXPECT_EQ(set.body, "ok\n");
  const std::string state = Http("GET", "/api/snapshot").body;
  EXPECT_NE(state.find("paper 0\\n"), std::string::npos) << state;
  EXPECT_NE(state.find("submode 1\\n"), std::string::npos) << state;

  ASSERT_EQ(Http("POST", "/api/control", "set paper 1").status, 200);
  ASSERT_EQ(Http("POST", "/api/control", "fault add refuse:frame=1,cmd=FC,code=50").status, 200);
  // A cut document becomes a picture; one the tape forgets goes too.
  ASSERT_EQ(Http("POST", "/api/control", "set shift-open 1").status, 200);
  ASSERT_EQ(Http("POST", "/api/control", "set print-ms 0").status, 200);
  PrinterCuts();
  EXPECT_NE(Http("GET", "/api/snapshot").body.find("\"documents\":[1]"), std::string::npos);
  const Reply picture = Http("GET", "/api/tape/1.png");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");
  ASSERT_EQ(Http("POST", "/api/control", "tape clear").status, 200);
  EXPECT_NE(Http("GET", "/api/snapshot").body.find("\"documents\":[]"), std::string::npos);
  EXPECT_EQ(Http("GET", "/api/tape/1.png").status, 404);

  const Reply archive = Http("GET", "/api/archive/100");
  EXPECT_EQ(archive.status, 200);
  EXPECT_NE(archive.body.find("1020 сумма расчета: 150.00"), std::string::npos) << archive.body;
  EXPECT_EQ(Http("GET", "/api/tape/current.png").status, 404) << "nothing printed";
  emu_.Control("reset counters");
  PrinterAnswers();
  const Reply counters = Http("GET", "/api/snapshot");
  EXPECT_NE(counters.body.find("frames-received 1\\n"), std::string::npos) << counters.body;
  EXPECT_NE(counters.body.find("refuse:frame=1,cmd=FC,code=50 seen 0"), std::string::npos);
}

// The page's stream of updates: the printer as it is, then each change.
TEST_F(PanelTest, UpdatesArePushed) {
  posix::LoopbackClient events;
  ASSERT_TRUE(events.Connect(panel_->Port()));
  ASSERT_TRUE(events.Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  std::string stream = events.Read(1 << 20, 600);
  EXPECT_NE(stream.find("text/event-stream"), std::string::npos) << stream;
  EXPECT_NE(stream.find("data: {\"state\":\"mode 4\\n"), std::string::npos) << stream;
  EXPECT_NE(stream.find("paper 1\\n"), std::string::npos);
  ASSERT_EQ(Http("POST", "/api/control", "set paper 0").status, 200);
  stream = events.Read(1 << 20, 600);
  EXPECT_NE(stream.find("paper 0\\n"), std::string::npos) << stream;
}

// Bad requests get a status and a reason; the printer's side hears nothing
// of them.
TEST_F(PanelTest, BadRequestsGetClearErrors) {
  const struct {
    const char* method;
    std::string path;
    std::string body;
    int status;
    const char* says;
  } cases[] = {
      {"GET", "/nowhere", "", 404, "no such page: /nowhere"},
      {"GET", "/api/tape/999.png", "", 404, "no document 999"},
      {"GET", "/api/archive/5", "", 404, "error: no document 5"},
      {"DELETE", "/api/snapshot", "", 405, "DELETE is not allowed on /api/snapshot"},
      {"GET", "/api/control", "", 405, "GET is not allowed"},
      {"POST", "/", "x", 405, "POST is not allowed on /"},
      {"POST", "/api/control", std::string(panel::kMaxBody + 1, 'a'), 413, "over 4096 bytes"},
      {"POST", "/api/control", "", 400, "a control command is expected"},
      {"POST", "/api/control", "set paper 0\nquit", 400, "one control command a request"},
      {"POST", "/api/control", "fault add refuse:frame=1,code=zz", 400, "error: bad value"},
      {"POST", "/api/control", "fault add delay:frame=0", 400, "error:"},
      {"POST", "/api/control", "set paper 7", 400, "error:"},
      {"POST", "/api/control", "frobnicate", 400, "error:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 40));
    const Reply r = Http(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << r.head;
    EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
  }
  EXPECT_FALSE(emu_.QuitRequested());
  EXPECT_EQ(Http("POST", "/api/control", "fault list").body, "ok\n");
  PrinterAnswers();
  EXPECT_NE(Http("GET", "/api/snapshot").body.find("bad-frames 0\\n"), std::string::npos);
}

// Once the printer's loop is over the panel says so instead of waiting.
TEST_F(PanelTest, StoppedPrinter) {
  server_->Stop();
  thread_.join();
  EXPECT_EQ(Http("GET", "/api/snapshot").status, 503);
  EXPECT_EQ(Http("POST", "/api/control", "get paper").status, 503);
}

}  // namespace
}  // namespace tessan::emu::test
