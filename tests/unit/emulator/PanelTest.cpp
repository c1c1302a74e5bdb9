// The panel over real HTTP on a free loopback port, beside the printer's
// event loop: its page, its reading of the printer, its one-click changes,
// who may change anything, event streams that leave the requests their
// workers, clear errors for bad requests, and a printer whose TCP side goes
// on undisturbed by them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EmuTestSupport.h"
#include "core/link/Trace.h"
#include "core/picture/TapePicture.h"
#include "panel/Access.h"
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

// Reads a stream until it has said `text`, or has been quiet for 5 s.
std::string ReadUntil(posix::LoopbackClient& client, const std::string& text) {
  std::string read;
  while (read.find(text) == std::string::npos) {
    const std::string more = client.Read(1, 5000);  // what has come, at least a byte
    if (more.empty()) break;
    read += more;
  }
  return read;
}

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

  // One request on a connection of its own; a POST carries the run's
  // token as the page's do, unless other headers are given.
  Reply Http(const std::string& method, const std::string& path, const std::string& body = "",
             const std::optional<std::string>& headers = std::nullopt) {
    posix::LoopbackClient client;
    EXPECT_TRUE(client.Connect(panel_->Port()));
    std::string request = method + " " + path + " HTTP/1.1\r\nConnection: close\r\n" +
                          headers.value_or("Host: 127.0.0.1\r\n");
    if (!headers && method == "POST") {
      request += std::string(panel::kTokenHeader) + ": " + panel_->Token() + "\r\n";
    }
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
  const std::string snapshot = Http("GET", "/api/snapshot").body;
  EXPECT_NE(snapshot.find("\"documents\":[1]"), std::string::npos);
  const size_t runAt = snapshot.find("\"run\":\"");
  ASSERT_NE(runAt, std::string::npos);
  const std::string run = snapshot.substr(runAt + 7, 16);
  // The run's pictures are cached as long as it lasts; another run's are gone.
  const Reply picture = Http("GET", "/api/tape/1.png?run=" + run);
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");
  EXPECT_NE(picture.head.find("immutable"), std::string::npos) << picture.head;
  EXPECT_EQ(Http("GET", "/api/tape/1.png?run=0123456789abcdef").status, 404);
  EXPECT_NE(Http("GET", "/api/tape/1.png").head.find("no-cache"), std::string::npos);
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

// Only the panel's own page changes the printer: a change needs the run's
// token (which the page carries, and no page elsewhere can read), a foreign
// Host or Origin is refused whatever it asks, and what ends the emulator is
// for the control port alone.
TEST_F(PanelTest, OnlyItsOwnPageDrivesThePrinter) {
  const std::string port = std::to_string(panel_->Port());
  const std::string token = std::string(panel::kTokenHeader) + ": " + panel_->Token() + "\r\n";
  const Reply page = Http("GET", "/", "", "Host: localhost:" + port + "\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("content=\"" + panel_->Token() + "\""), std::string::npos);
  EXPECT_NE(page.head.find("frame-ancestors 'none'"), std::string::npos) << page.head;

  const struct {
    const char* name;
    const char* method;
    std::string path;
    std::string headers;
    int status;
  } cases[] = {
      {"no token", "POST", "/api/control", "Host: 127.0.0.1:" + port + "\r\n", 403},
      {"a wrong token", "POST", "/api/control",
       "Host: 127.0.0.1\r\n" + std::string(panel::kTokenHeader) + ": 00\r\n", 403},
      {"another site's page", "POST", "/api/control",
       "Host: 127.0.0.1:" + port + "\r\nOrigin: http://example.org\r\n" + token, 403},
      {"a local file", "POST", "/api/control", "Host: 127.0.0.1\r\nOrigin: null\r\n" + token, 403},
      {"another port on this machine", "GET", "/api/snapshot",
       "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:1\r\n", 403},
      {"a foreign name for 127.0.0.1", "GET", "/api/snapshot",
       "Host: evil.example:" + port + "\r\n", 403},
      {"the page itself", "POST", "/api/control",
       "Host: localhost:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n" + token, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Http(c.method, c.path, "set paper 0", c.headers).status, c.status);
    EXPECT_EQ(emu_.Control("get paper"), c.status == 200 ? "0\nok\n" : "1\nok\n");
  }
  const Reply quit = Http("POST", "/api/control", "quit");
  EXPECT_EQ(quit.status, 403);
  EXPECT_NE(quit.body.find("control port only"), std::string::npos) << quit.body;
  EXPECT_FALSE(emu_.QuitRequested());
}

// Every open page holds a thread of its own beside the request workers, fed
// by one broadcaster: with the streams at their cap the page, the snapshot
// and the buttons answer, every stream hears the change, and one stream
// more is told to poll.
TEST_F(PanelTest, StreamsLeaveTheRequestsTheirWorkers) {
  std::vector<std::unique_ptr<posix::LoopbackClient>> streams;
  for (size_t i = 0; i < panel::kMaxStreams; ++i) {
    streams.push_back(std::make_unique<posix::LoopbackClient>());
    ASSERT_TRUE(streams.back()->Connect(panel_->Port()));
    ASSERT_TRUE(streams.back()->Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  for (auto& stream : streams)
    ASSERT_NE(ReadUntil(*stream, "data: {").find("data: {"), std::string::npos);
  EXPECT_EQ(panel_->Streams(), panel::kMaxStreams);
  EXPECT_GE(panel_->FreeWorkers(), 16u);

  const Reply refused = Http("GET", "/api/events");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.find("polls instead"), std::string::npos) << refused.body;
  EXPECT_EQ(Http("GET", "/").status, 200);
  ASSERT_EQ(Http("POST", "/api/control", "set cover 1").status, 200);
  EXPECT_NE(Http("GET", "/api/snapshot").body.find("cover 1\\n"), std::string::npos);
  for (auto& stream : streams)
    EXPECT_NE(ReadUntil(*stream, "cover 1\\n").find("cover 1\\n"), std::string::npos);

  streams.clear();
  for (int i = 0; i < 100 && panel_->Streams() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(panel_->Streams(), 0u) << "closed pages give their threads back";
}

TEST(PanelAccess, HostsOriginsAndTokens) {
  const struct {
    const char* value;
    bool host;
    bool origin;
  } cases[] = {
      {"127.0.0.1:8080", true, false},
      {"localhost:8080", true, false},
      {"LocalHost:8080", true, false},
      {"127.0.0.1", true, false},
      {"http://127.0.0.1:8080", false, true},
      {"http://localhost:8080", false, true},
      {"http://127.0.0.1", false, false},
      {"https://127.0.0.1:8080", false, false},
      {"127.0.0.1:8081", false, false},
      {"http://127.0.0.1:8081", false, false},
      {"evil.example:8080", false, false},
      {"http://evil.example:8080", false, false},
      {"127.0.0.1.evil.example", false, false},
      {"null", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(panel::HostAllowed(c.value, 8080), c.host);
    EXPECT_EQ(panel::OriginAllowed(c.value, 8080), c.origin);
  }
  const std::string token = panel::NewToken();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, panel::NewToken());
  EXPECT_TRUE(panel::TokenMatches(token, token));
  EXPECT_FALSE(panel::TokenMatches(token.substr(1), token));
  EXPECT_FALSE(panel::TokenMatches("", ""));
  std::string other = token;
  other.back() = other.back() == '0' ? '1' : '0';
  EXPECT_FALSE(panel::TokenMatches(other, token));
}

// The page's stream of updates: the printer as it is, then each change.
TEST_F(PanelTest, UpdatesArePushed) {
  posix::LoopbackClient events;
  ASSERT_TRUE(events.Connect(panel_->Port()));
  ASSERT_TRUE(events.Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  std::string stream = events.Read(1 << 20, 600);
  EXPECT_NE(stream.find("text/event-stream"), std::string::npos) << stream;
  EXPECT_NE(stream.find("\"state\":\"mode 4\\n"), std::string::npos) << stream;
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
      {"POST", "/api/control", "quit", 403, "for the control port only"},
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
