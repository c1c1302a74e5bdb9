#include "panel/Panel.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include "base/DateTime.h"
#include "base/Text.h"
#include "core/control/ControlCommands.h"
#include "core/model/commands/Command.h"
#include "panel/Access.h"
#include "panel/PanelPage.h"
#include "panel/Workers.h"
#include "posix/Net.h"

namespace tessan::emu::panel {
namespace {

// How often the one broadcaster looks at the printer while a page listens,
// and how long a stream may stay quiet before it says it is still there
// (so that a closed page is noticed).
constexpr auto kUpdateInterval = std::chrono::milliseconds(250);
constexpr auto kKeepAlive = std::chrono::seconds(5);
// The journal, the document log, the traffic and the control tape as far
// back as the page shows them.
constexpr int kJournalLines = 50;
constexpr int kDocumentLines = 50;
constexpr int kTrafficLines = 30;
constexpr size_t kControlTapeLines = 80;
// Workers kept free for requests, however many streams are open.
constexpr size_t kRequestWorkers = 16;
// Connections that may wait to be accepted: every stream a page opens at
// once, and the requests beside them.
constexpr int kListenBacklog = static_cast<int>(kMaxStreams) + 64;

// What the page's template leaves for the panel to fill in when it serves it.
constexpr std::string_view kTokenSlot = "__PANEL_TOKEN__";
constexpr std::string_view kRunSlot = "__PANEL_RUN__";
constexpr std::string_view kCommandsSlot = "__PANEL_COMMANDS__";

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '<':
        out += "\\u003c";  // never "</script>" inside the page
        break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          out += Format("\\u%04x", static_cast<unsigned>(ch));
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// The data lines of a control reply, without its last line "ok".
std::string DataLines(const std::string& reply) {
  constexpr std::string_view kOk = "ok\n";
  if (reply.size() >= kOk.size() &&
      reply.compare(reply.size() - kOk.size(), kOk.size(), kOk) == 0) {
    return reply.substr(0, reply.size() - kOk.size());
  }
  return reply;
}

bool ReplyOk(const std::string& reply) {
  return reply.size() >= 3 && reply.compare(reply.size() - 3, 3, "ok\n") == 0;
}

void Text(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// The printer's command names by code, for the page's counters and
// traffic: {"11":"GET_STATE",...}.
std::string CommandNamesJson() {
  std::string json = "{";
  for (const CommandDef& c : CommandTable()) {
    json += (json.size() > 1 ? "," : "") + Json(HexU(c.code, c.code > 0xFF ? 4 : 2)) + ":" +
            Json(c.name);
  }
  return json + "}";
}

std::string Replace(std::string text, std::string_view slot, const std::string& with) {
  for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at)) {
    text.replace(at, slot.size(), with);
    at += with.size();
  }
  return text;
}

}  // namespace

struct Panel::Impl {
  Impl(Emulator& e, Trace& t, OnLoop loop, TapeRenderer& r)
      : emu(e),
        trace(t),
        onLoop(std::move(loop)),
        renderer(r),
        token(NewToken()),
        // Pictures are cached for as long as the run lasts, under names of
        // this run: a restarted printer's cut 1 is another picture.
        run(NewToken().substr(0, 16)) {
    page = Replace(Replace(Replace(kPanelPage, kTokenSlot, token), kRunSlot, run), kCommandsSlot,
                   CommandNamesJson());
  }

  // A page the panel serves, and the method it takes.
  struct Route {
    std::regex path;
    const char* methods;  // "GET" or "POST"
  };

  struct Document {
    uint64_t id = 0;
    std::vector<TapeItem> items;
    std::string png;  // drawn when first asked for
  };

  Emulator& emu;
  Trace& trace;
  OnLoop onLoop;
  TapeRenderer& renderer;
  std::mutex renderMutex;
  const std::string token;
  const std::string run;
  std::string page;

  TapeListener* next = nullptr;
  std::mutex docsMutex;
  std::deque<Document> documents;
  uint64_t lastId = 0;

  httplib::Server http;
  int port = -1;
  int listenFd = -1;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listenOver{false};
  std::atomic<Workers*> workers{nullptr};
  std::vector<Route> routes;

  // The one broadcaster: while any stream is open it takes a snapshot four
  // times a second and, when it changed, hands it to every stream.
  std::thread broadcaster;
  std::mutex streamMutex;
  std::condition_variable streamChanged;  // a new snapshot, or stopping
  std::condition_variable listening;      // a stream opened, or stopping
  std::string latest;
  uint64_t version = 0;
  int listeners = 0;

  // --- on the loop's thread -------------------------------------------

  // What the page shows, as JSON: the replies of the control channel's
  // reading commands, the shift's start, the cut documents kept.
  std::string Snapshot() {
    const PrinterState& s = emu.Model().State();
    std::string control;
    std::vector<std::string> controlLines;
    const auto& items = s.tape.Items();
    for (size_t i = s.tape.PrintedCount(); i-- > 0 && controlLines.size() < kControlTapeLines;) {
      const TapeItem& item = items[i];
      if (item.kind != TapeItem::Kind::kCut && (item.tapes & tapes::kControl) != 0) {
        controlLines.push_back(item.kind == TapeItem::Kind::kText ? item.text
                                                                  : "[" + item.text + "]");
      }
    }
    std::reverse(controlLines.begin(), controlLines.end());
    for (const std::string& line : controlLines)
      control += line + "\n";
    std::string json = "{\"run\":" + Json(run);
    json += ",\"state\":" + Json(DataLines(emu.Control("state")));
    json += ",\"counters\":" + Json(DataLines(emu.Control("counters")));
    json += ",\"journal\":" + Json(DataLines(emu.Control(Format("journal %d", kJournalLines))));
    json += ",\"printed\":" + Json(DataLines(emu.Control(Format("documents %d", kDocumentLines))));
    json += ",\"traffic\":" + Json(DataLines(emu.Control(Format("traffic %d", kTrafficLines))));
    json += ",\"faults\":" + Json(DataLines(emu.Control("fault list")));
    json += ",\"tape\":" + Json(DataLines(emu.Control("tape")));
    json += ",\"interrupted\":" + std::string(s.mechanism.Interrupted() ? "true" : "false");
    json += ",\"controlTape\":" + Json(control);
    const Workers* pool = workers.load();
    json += Format(",\"streams\":%u", static_cast<unsigned>(pool != nullptr ? pool->Streams() : 0));
    json += ",\"shiftSince\":" +
            Json(s.shift.open ? FormatDateTime("yyyy-mm-dd hh:nn", s.shift.openedAt) : "");
    json += ",\"documents\":[";
    {
      const std::lock_guard<std::mutex> lock(docsMutex);
      // What the tape forgot ("tape clear", "reset state") the panel forgets.
      while (documents.size() > s.tape.Cuts())
        documents.pop_front();
      for (size_t i = 0; i < documents.size(); ++i)
        json += (i > 0 ? "," : "") + std::to_string(documents[i].id);
    }
    return json + "]}";
  }

  // --- on the panel's threads -----------------------------------------

  bool Snap(std::string& json) {
    return onLoop([&] { json = Snapshot(); });
  }

  // Runs one control command on the loop; the reply, or nullopt when the
  // printer's loop is over.
  std::optional<std::string> Control(const std::string& line) {
    std::string reply;
    if (!onLoop([&] {
          trace.Event("http", line);
          reply = emu.Control(line);
        })) {
      return std::nullopt;
    }
    return reply;
  }

  void Broadcast() {
    std::unique_lock<std::mutex> lock(streamMutex);
    while (!stopping) {
      listening.wait(lock, [this] { return stopping || listeners > 0; });
      if (stopping) break;
      lock.unlock();
      std::string json;
      const bool ok = Snap(json);
      lock.lock();
      if (ok && json != latest) {
        latest = std::move(json);
        ++version;
        streamChanged.notify_all();
      }
      streamChanged.wait_for(lock, kUpdateInterval, [this] { return stopping.load(); });
    }
    streamChanged.notify_all();
  }

  std::string Render(const std::vector<TapeItem>& items, const Fonts& fonts, bool torn) {
    const std::lock_guard<std::mutex> lock(renderMutex);
    Bitmap picture = renderer.Render(items, fonts);
    if (torn) TearOff(picture);
    std::string png;
    EncodePng(picture, png);
    return png;
  }

  void Picture(const std::string& which, const httplib::Request& req, httplib::Response& res) {
    Fonts fonts{};
    std::vector<TapeItem> items;
    bool interrupted = false;
    if (!onLoop([&] { fonts = emu.Model().State().mechanism.fonts; })) {
      return Text(res, 503, "the printer has stopped\n");
    }
    if (which == "current") {
      if (!onLoop([&] {
            items = emu.Model().State().tape.CurrentDocument();
            interrupted = emu.Model().State().mechanism.Interrupted();
          })) {
        return Text(res, 503, "the printer has stopped\n");
      }
      if (items.empty()) return Text(res, 404, "nothing printed since the last cut\n");
      res.set_header("Cache-Control", "no-store");
      res.set_content(Render(items, fonts, interrupted), "image/png");
      return;
    }
    const bool ofThisRun = req.has_param("run") && req.get_param_value("run") == run;
    if (req.has_param("run") && !ofThisRun) {
      return Text(res, 404, "the pictures of run " + req.get_param_value("run") + " are gone\n");
    }
    const auto id = ParseInt64(which);
    std::string png;
    {
      const std::lock_guard<std::mutex> lock(docsMutex);
      for (const Document& d : documents) {
        if (id && d.id == static_cast<uint64_t>(*id)) {
          items = d.items;
          png = d.png;
        }
      }
    }
    if (items.empty()) return Text(res, 404, "no document " + which + " on the panel's tape\n");
    if (png.empty()) {
      png = Render(items, fonts, false);
      const std::lock_guard<std::mutex> lock(docsMutex);
      for (Document& d : documents) {
        if (d.id == static_cast<uint64_t>(*id)) d.png = png;
      }
    }
    // A cut document never changes within a run; without the run's name
    // the same number may be another run's picture.
    res.set_header("Cache-Control", ofThisRun ? "max-age=3600, immutable" : "no-cache");
    res.set_content(png, "image/png");
  }

  void PostControl(const httplib::Request& req, httplib::Response& res) {
    std::string line = req.body;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (line.empty()) return Text(res, 400, "error: a control command is expected\n");
    if (line.find_first_of("\r\n") != std::string::npos) {
      return Text(res, 400, "error: one control command a request\n");
    }
    if (ChannelOnly(line)) {
      return Text(res, 403, "error: '" + line + "' is for the control port only\n");
    }
    const auto reply = Control(line);
    if (!reply) return Text(res, 503, "error: the printer has stopped\n");
    Text(res, ReplyOk(*reply) ? 200 : 400, *reply);
  }

  void Events(httplib::Response& res) {
    Workers* pool = workers.load();
    if (pool == nullptr || !pool->BecomeStream()) {
      res.set_header("Retry-After", "10");
      return Text(res, 503,
                  Format("error: the panel serves at most %u event streams; the page polls "
                         "instead\n",
                         static_cast<unsigned>(kMaxStreams)));
    }
    {
      const std::lock_guard<std::mutex> lock(streamMutex);
      ++listeners;
    }
    listening.notify_all();
    res.set_header("Cache-Control", "no-store");
    auto seen = std::make_shared<uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](size_t, httplib::DataSink& sink) {
          std::string message;
          {
            std::unique_lock<std::mutex> lock(streamMutex);
            const bool changed = streamChanged.wait_for(
                lock, kKeepAlive, [&] { return stopping || version != *seen; });
            if (stopping) return false;
            if (changed) {
              *seen = version;
              message = "data: " + latest + "\n\n";
            } else {
              message = ": still here\n\n";
            }
          }
          return sink.write(message.data(), message.size());
        },
        [this](bool) {
          const std::lock_guard<std::mutex> lock(streamMutex);
          --listeners;
        });
  }

  // Who may ask (Access.h), then which pages exist: a foreign Host or
  // Origin 403, unknown paths 404, known ones asked with another method
  // 405, a change without the run's token 403.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) {
    using Handled = httplib::Server::HandlerResponse;
    if (!HostAllowed(req.get_header_value("Host"), port)) {
      Text(res, 403,
           Format("error: the panel answers only as 127.0.0.1:%d or localhost:%d\n", port, port));
      return Handled::Handled;
    }
    if (req.has_header("Origin") && !OriginAllowed(req.get_header_value("Origin"), port)) {
      Text(res, 403, "error: requests from another origin than the panel's page are refused\n");
      return Handled::Handled;
    }
    for (const Route& r : routes) {
      if (!std::regex_match(req.path, r.path)) continue;
      const bool get = std::string_view(r.methods) == "GET";
      if (req.method != r.methods && !(get && req.method == "HEAD")) {
        res.set_header("Allow", get ? "GET, HEAD" : r.methods);
        Text(res, 405, req.method + " is not allowed on " + req.path + "\n");
        return Handled::Handled;
      }
      if (!get && !TokenMatches(req.get_header_value(kTokenHeader), token)) {
        Text(res, 403,
             std::string("error: a change needs the panel's token in the ") + kTokenHeader +
                 " header (the page carries it; reload it after a restart)\n");
        return Handled::Handled;
      }
      return Handled::Unhandled;
    }
    Text(res, 404, "no such page: " + req.path + "\n");
    return Handled::Handled;
  }

  void SetUp() {
    routes = {{std::regex("/"), "GET"},
              {std::regex("/api/snapshot"), "GET"},
              {std::regex("/api/events"), "GET"},
              {std::regex("/api/control"), "POST"},
              {std::regex(R"(/api/tape/(\d{1,18}|current)\.png)"), "GET"},
              {std::regex(R"(/api/archive/(\d{1,10}))"), "GET"}};
    http.new_task_queue = [this] {
      auto* pool = new Workers(kRequestWorkers, kMaxStreams);
      workers = pool;
      return pool;
    };
    http.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      listenFd = static_cast<int>(sock);
    });
    http.set_payload_max_length(kMaxBody);
    http.set_keep_alive_timeout(1);
    http.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Check(req, res); });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      switch (res.status) {
        case 413:
          Text(res, 413, Format("the request's body is over %u bytes\n", unsigned{kMaxBody}));
          break;
        case 400:
          Text(res, 400, "bad request\n");
          break;
        default:
          Text(res, res.status, Format("HTTP %d\n", res.status));
      }
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
          Text(res, 500, "internal error\n");
        });
    http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      // The page carries this run's token: no cache keeps it, no other
      // page frames it.
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
      res.set_content(page, "text/html; charset=utf-8");
    });
    http.Get("/api/snapshot", [this](const httplib::Request&, httplib::Response& res) {
      std::string json;
      if (!Snap(json)) return Text(res, 503, "the printer has stopped\n");
      res.set_header("Cache-Control", "no-store");
      res.set_content(json, "application/json; charset=utf-8");
    });
    http.Get("/api/events",
             [this](const httplib::Request&, httplib::Response& res) { Events(res); });
    http.Post("/api/control", [this](const httplib::Request& req, httplib::Response& res) {
      PostControl(req, res);
    });
    http.Get(R"(/api/tape/(\d{1,18}|current)\.png)",
             [this](const httplib::Request& req, httplib::Response& res) {
               Picture(req.matches[1].str(), req, res);
             });
    http.Get(R"(/api/archive/(\d{1,10}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               const auto reply = Control("archive " + req.matches[1].str());
               if (!reply) return Text(res, 503, "the printer has stopped\n");
               const bool ok = ReplyOk(*reply);
               Text(res, ok ? 200 : 404, ok ? DataLines(*reply) : *reply);
             });
  }
};

Panel::Panel(Emulator& emulator, Trace& trace, OnLoop onLoop, TapeRenderer& renderer)
    : impl_(std::make_unique<Impl>(emulator, trace, std::move(onLoop), renderer)) {
  impl_->SetUp();
}

Panel::~Panel() {
  Stop();
}

bool Panel::Open(int port, std::string& error) {
  // Loopback only: the panel changes the printer, nobody else may reach it.
  const int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                              : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    error = Format("cannot listen on 127.0.0.1:%d for the panel", port);
    return false;
  }
  impl_->port = bound;
  if (!posix::SetBacklog(impl_->listenFd, kListenBacklog)) {
    error = posix::LastErrorText("listen");
    return false;
  }
  return true;
}

int Panel::Port() const {
  return impl_->port;
}

const std::string& Panel::Token() const {
  return impl_->token;
}

size_t Panel::Streams() const {
  const Workers* pool = impl_->workers.load();
  return pool != nullptr ? pool->Streams() : 0;
}

size_t Panel::FreeWorkers() const {
  const Workers* pool = impl_->workers.load();
  return pool != nullptr ? pool->RequestWorkers() : 0;
}

void Panel::Start() {
  impl_->broadcaster = std::thread([this] { impl_->Broadcast(); });
  impl_->thread = std::thread([this] {
    impl_->http.listen_after_bind();
    impl_->workers = nullptr;
    impl_->listenOver = true;
  });
}

void Panel::Stop() {
  {
    const std::lock_guard<std::mutex> lock(impl_->streamMutex);
    impl_->stopping = true;
  }
  impl_->streamChanged.notify_all();
  impl_->listening.notify_all();
  if (impl_->broadcaster.joinable()) impl_->broadcaster.join();
  // The server only stops once it listens: a Stop() right after Start()
  // waits for that first (or for the listening to have failed).
  for (int i = 0;
       i < 2000 && impl_->thread.joinable() && !impl_->http.is_running() && !impl_->listenOver;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->http.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void Panel::Follow(TapeListener* next) {
  impl_->next = next;
}

void Panel::DocumentCut(const std::vector<TapeItem>& document) {
  {
    const std::lock_guard<std::mutex> lock(impl_->docsMutex);
    impl_->documents.push_back(Impl::Document{++impl_->lastId, document, {}});
    if (impl_->documents.size() > kKeptDocuments) impl_->documents.pop_front();
  }
  if (impl_->next != nullptr) impl_->next->DocumentCut(document);
}

}  // namespace tessan::emu::panel
