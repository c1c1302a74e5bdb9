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
#include "panel/PanelPage.h"

namespace tessan::emu::panel {
namespace {

// How often a page's stream of updates looks at the printer, and how often
// it says something even when nothing changed (so a closed page is noticed).
constexpr auto kUpdateInterval = std::chrono::milliseconds(250);
constexpr int kKeepAliveEvery = 20;  // intervals
// The journal and the control tape as far back as the page shows them.
constexpr int kJournalLines = 50;
constexpr size_t kControlTapeLines = 80;
constexpr int kWorkerThreads = 16;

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

void Text(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

struct Panel::Impl {
  Impl(Emulator& e, Trace& t, OnLoop loop, TapeRenderer& r)
      : emu(e), trace(t), onLoop(std::move(loop)), renderer(r) {}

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

  TapeListener* next = nullptr;
  std::mutex docsMutex;
  std::deque<Document> documents;
  uint64_t lastId = 0;

  httplib::Server http;
  int port = -1;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listenOver{false};
  std::mutex stopMutex;
  std::condition_variable stopped;
  std::vector<Route> routes;

  // --- on the loop's thread -------------------------------------------

  // What the page shows, as JSON: the replies of the control channel's
  // reading commands, the shift's start, the cut documents kept.
  std::string Snapshot() {
    const PrinterState& s = emu.Model().State();
    std::string control;
    std::vector<std::string> controlLines;
    const auto& items = s.tape.Items();
    for (auto it = items.rbegin(); it != items.rend() && controlLines.size() < kControlTapeLines;
         ++it) {
      if (it->kind != TapeItem::Kind::kCut && (it->tapes & tapes::kControl) != 0) {
        controlLines.push_back(it->kind == TapeItem::Kind::kText ? it->text : "[" + it->text + "]");
      }
    }
    std::reverse(controlLines.begin(), controlLines.end());
    for (const std::string& line : controlLines)
      control += line + "\n";
    std::string json = "{\"state\":" + Json(DataLines(emu.Control("state")));
    json += ",\"counters\":" + Json(DataLines(emu.Control("counters")));
    json += ",\"journal\":" + Json(DataLines(emu.Control(Format("journal %d", kJournalLines))));
    json += ",\"faults\":" + Json(DataLines(emu.Control("fault list")));
    json += ",\"tape\":" + Json(DataLines(emu.Control("tape")));
    json += ",\"controlTape\":" + Json(control);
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

  std::string Render(const std::vector<TapeItem>& items, const Fonts& fonts) {
    const std::lock_guard<std::mutex> lock(renderMutex);
    std::string png;
    EncodePng(renderer.Render(items, fonts), png);
    return png;
  }

  void Picture(const std::string& which, httplib::Response& res) {
    Fonts fonts{};
    std::vector<TapeItem> items;
    if (!onLoop([&] { fonts = emu.Model().State().mechanism.fonts; })) {
      return Text(res, 503, "the printer has stopped\n");
    }
    if (which == "current") {
      if (!onLoop([&] { items = emu.Model().State().tape.CurrentDocument(); })) {
        return Text(res, 503, "the printer has stopped\n");
      }
      if (items.empty()) return Text(res, 404, "nothing printed since the last cut\n");
      res.set_header("Cache-Control", "no-store");
      res.set_content(Render(items, fonts), "image/png");
      return;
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
      png = Render(items, fonts);
      const std::lock_guard<std::mutex> lock(docsMutex);
      for (Document& d : documents) {
        if (d.id == static_cast<uint64_t>(*id)) d.png = png;
      }
    }
    res.set_header("Cache-Control", "max-age=3600");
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
    const auto reply = Control(line);
    if (!reply) return Text(res, 503, "error: the printer has stopped\n");
    const bool ok = reply->size() >= 3 && reply->compare(reply->size() - 3, 3, "ok\n") == 0;
    Text(res, ok ? 200 : 400, *reply);
  }

  void Events(httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    auto last = std::make_shared<std::string>();
    auto quiet = std::make_shared<int>(0);
    res.set_chunked_content_provider(
        "text/event-stream", [this, last, quiet](size_t, httplib::DataSink& sink) {
          if (stopping) return false;
          std::string json;
          if (!Snap(json)) return false;
          std::string message;
          if (json != *last) {
            *last = json;
            *quiet = 0;
            message = "data: " + json + "\n\n";
          } else if (++*quiet >= kKeepAliveEvery) {
            *quiet = 0;
            message = ": still here\n\n";
          }
          if (!message.empty() && !sink.write(message.data(), message.size())) return false;
          std::unique_lock<std::mutex> lock(stopMutex);
          stopped.wait_for(lock, kUpdateInterval, [this] { return stopping.load(); });
          return !stopping.load();
        });
  }

  // Unknown paths get 404, known ones asked with another method 405.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) {
    for (const Route& r : routes) {
      if (!std::regex_match(req.path, r.path)) continue;
      const bool get = std::string_view(r.methods) == "GET";
      if (req.method == r.methods || (get && req.method == "HEAD")) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      res.set_header("Allow", get ? "GET, HEAD" : r.methods);
      Text(res, 405, req.method + " is not allowed on " + req.path + "\n");
      return httplib::Server::HandlerResponse::Handled;
    }
    Text(res, 404, "no such page: " + req.path + "\n");
    return httplib::Server::HandlerResponse::Handled;
  }

  void SetUp() {
    routes = {{std::regex("/"), "GET"},
              {std::regex("/api/snapshot"), "GET"},
              {std::regex("/api/events"), "GET"},
              {std::regex("/api/control"), "POST"},
              {std::regex(R"(/api/tape/(\d{1,18}|current)\.png)"), "GET"},
              {std::regex(R"(/api/archive/(\d{1,10}))"), "GET"}};
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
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
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPanelPage, "text/html; charset=utf-8");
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
               Picture(req.matches[1].str(), res);
             });
    http.Get(
        R"(/api/archive/(\d{1,10}))", [this](const httplib::Request& req, httplib::Response& res) {
          const auto reply = Control("archive " + req.matches[1].str());
          if (!reply) return Text(res, 503, "the printer has stopped\n");
          const bool ok = reply->size() >= 3 && reply->compare(reply->size() - 3, 3, "ok\n") == 0;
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
  return true;
}

int Panel::Port() const {
  return impl_->port;
}

void Panel::Start() {
  impl_->thread = std::thread([this] {
    impl_->http.listen_after_bind();
    impl_->listenOver = true;
  });
}

void Panel::Stop() {
  {
    const std::lock_guard<std::mutex> lock(impl_->stopMutex);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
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
