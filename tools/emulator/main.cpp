// tessan-emu: a virtual fiscal printer on a loopback TCP port and/or a
// pseudo-terminal, for the driver's integration tests and for manual runs.
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Emulator.h"
#include "core/control/Options.h"
#include "core/control/StateKeys.h"
#include "core/link/Trace.h"
#include "core/picture/TapePicture.h"
#include "panel/Panel.h"
#include "platform/Clock.h"
#include "posix/Server.h"
#include "posix/Signals.h"
#include "posix/TapeFiles.h"

namespace {

using namespace tessan::emu;

// Exit codes: a bad command line, and what could not be opened.
constexpr int kBadCommandLine = 2;
constexpr int kCannotOpen = 1;

int Fail(int code, const std::string& why) {
  std::fprintf(stderr, "tessan-emu: %s\n", why.c_str());
  return code;
}

// The faults and the state of --fault and --set; false with the reason.
bool Preset(Emulator& emulator, const Options& options, std::string& error) {
  for (const FaultRule& f : options.faults)
    emulator.Faults().Add(f);
  for (const auto& [key, value] : options.presets) {
    const std::string why = FindStateKey(key)->set(emulator.Model(), value);
    if (!why.empty()) {
      error = "--set ";
      error.append(key).append(": ").append(why);
      return false;
    }
  }
  return true;
}

// The font of --tape-font, or the first usual one.
bool OpenFont(TapeRenderer& renderer, const Options& options, std::string& error) {
  std::string font;
  return options.tapeFont ? renderer.Open(*options.tapeFont, error)
                          : renderer.OpenDefault(font, error);
}

// With --tape every cut document becomes a text file and a picture.
std::unique_ptr<posix::TapeFiles> OpenTapeFiles(Emulator& emulator, const Options& options,
                                                TapeRenderer& renderer, std::string& error) {
  if (!OpenFont(renderer, options, error)) return nullptr;
  auto files =
      std::make_unique<posix::TapeFiles>(*options.tapeDir, emulator.Model(), renderer, stderr);
  if (!files->Open(error)) return nullptr;
  emulator.Model().State().tape.SetListener(files.get());
  return files;
}

// With --http the panel serves its page; it hears the tape's cuts before
// the tape files do.
std::unique_ptr<panel::Panel> OpenPanel(Emulator& emulator, Trace& trace, posix::Server& server,
                                        int port, TapeRenderer& renderer, std::string& error) {
  auto httpPanel = std::make_unique<panel::Panel>(
      emulator, trace,
      [&server](const std::function<void()>& job) { return server.RunOnLoop(job); }, renderer);
  if (!httpPanel->Open(port, error)) return nullptr;
  httpPanel->Follow(emulator.Model().State().tape.Listener());
  emulator.Model().State().tape.SetListener(httpPanel.get());
  httpPanel->Start();
  return httpPanel;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseOptions(args, error);
  if (!options) return Fail(kBadCommandLine, error + "\n(see tessan-emu --help)");
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }

  tessan::platform::Clock& clock = tessan::platform::SystemClock();
  Emulator emulator(clock, options->protocol, options->seed, options->frameTimeoutMs);
  if (!Preset(emulator, *options, error)) return Fail(kBadCommandLine, error);

  std::ofstream traceFile;
  if (options->traceFile) {
    traceFile.open(*options->traceFile, std::ios::out | std::ios::app);
    if (!traceFile) return Fail(kCannotOpen, "cannot write " + *options->traceFile);
  }
  Trace trace(clock, options->traceFile ? &traceFile : nullptr);

  TapeRenderer renderer;
  std::unique_ptr<posix::TapeFiles> tapeFiles;
  if (options->tapeDir) {
    tapeFiles = OpenTapeFiles(emulator, *options, renderer, error);
    if (!tapeFiles) return Fail(kCannotOpen, error);
  }
  // The panel draws the tape's pictures with a renderer of its own: it
  // works on threads of its own, the tape's files on the printer's.
  TapeRenderer panelRenderer;
  if (options->httpPort && !OpenFont(panelRenderer, *options, error)) {
    return Fail(kCannotOpen, error);
  }

  posix::StopSignals signals;
  posix::Server server(
      emulator, trace,
      posix::ServerConfig{options->tcpPort, options->ptyLink, options->controlPort, options->baud});
  if (!server.Open(error)) return Fail(kCannotOpen, error);
  std::unique_ptr<panel::Panel> httpPanel;
  if (options->httpPort) {
    httpPanel = OpenPanel(emulator, trace, server, *options->httpPort, panelRenderer, error);
    if (!httpPanel) return Fail(kCannotOpen, error);
  }
  if (server.TcpPort() >= 0) std::printf("tcp-port %d\n", server.TcpPort());
  if (!server.PtyPath().empty()) std::printf("pty %s\n", server.PtyPath().c_str());
  if (server.ControlPort() >= 0) std::printf("control-port %d\n", server.ControlPort());
  if (httpPanel) std::printf("http-port %d\n", httpPanel->Port());
  if (tapeFiles) std::printf("tape %s\n", options->tapeDir->c_str());
  std::printf("ready\n");
  std::fflush(stdout);

  server.Run(signals.Fd());
  if (httpPanel) {
    httpPanel->Stop();
    emulator.Model().State().tape.SetListener(tapeFiles.get());
  }
  if (tapeFiles) {
    // What is on the paper but not cut off yet is a document too.
    tapeFiles->Write(emulator.Model().State().tape.CurrentDocument());
    emulator.Model().State().tape.SetListener(nullptr);
  }
  return 0;
}
