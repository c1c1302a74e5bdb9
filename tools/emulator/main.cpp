// tessan-emu: a virtual fiscal printer on a loopback TCP port and/or a
// pseudo-terminal, for the driver's integration tests and for manual runs.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Emulator.h"
#include "core/control/Options.h"
#include "core/control/StateKeys.h"
#include "core/link/Trace.h"
#include "core/picture/TapePicture.h"
#include "platform/Clock.h"
#include "posix/Server.h"
#include "posix/Signals.h"
#include "posix/TapeFiles.h"

int main(int argc, char** argv) {
  using namespace tessan::emu;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "tessan-emu: %s\n(see tessan-emu --help)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }

  tessan::platform::Clock& clock = tessan::platform::SystemClock();
  Emulator emulator(clock, options->protocol, options->seed, options->frameTimeoutMs);
  for (const FaultRule& f : options->faults)
    emulator.Faults().Add(f);
  for (const auto& [key, value] : options->presets) {
    const std::string why = FindStateKey(key)->set(emulator.Model(), value);
    if (!why.empty()) {
      std::fprintf(stderr, "tessan-emu: --set %s: %s\n", key.c_str(), why.c_str());
      return 2;
    }
  }

  std::ofstream traceFile;
  if (options->traceFile) {
    traceFile.open(*options->traceFile, std::ios::out | std::ios::app);
    if (!traceFile) {
      std::fprintf(stderr, "tessan-emu: cannot write %s\n", options->traceFile->c_str());
      return 1;
    }
  }
  Trace trace(clock, options->traceFile ? &traceFile : nullptr);

  // With --tape every cut document becomes a text file and a picture.
  TapeRenderer renderer;
  std::unique_ptr<posix::TapeFiles> tapeFiles;
  if (options->tapeDir) {
    std::string font;
    const bool fontOk = options->tapeFont ? renderer.Open(*options->tapeFont, error)
                                          : renderer.OpenDefault(font, error);
    if (!fontOk) {
      std::fprintf(stderr, "tessan-emu: %s\n", error.c_str());
      return 1;
    }
    tapeFiles =
        std::make_unique<posix::TapeFiles>(*options->tapeDir, emulator.Model(), renderer, stderr);
    if (!tapeFiles->Open(error)) {
      std::fprintf(stderr, "tessan-emu: %s\n", error.c_str());
      return 1;
    }
    emulator.Model().State().tape.SetListener(tapeFiles.get());
  }

  posix::StopSignals signals;
  posix::Server server(
      emulator, trace,
      posix::ServerConfig{options->tcpPort, options->ptyLink, options->controlPort, options->baud});
  if (!server.Open(error)) {
    std::fprintf(stderr, "tessan-emu: %s\n", error.c_str());
    return 1;
  }
  if (server.TcpPort() >= 0) std::printf("tcp-port %d\n", server.TcpPort());
  if (!server.PtyPath().empty()) std::printf("pty %s\n", server.PtyPath().c_str());
  if (server.ControlPort() >= 0) std::printf("control-port %d\n", server.ControlPort());
  if (tapeFiles) std::printf("tape %s\n", options->tapeDir->c_str());
  std::printf("ready\n");
  std::fflush(stdout);

  server.Run(signals.Fd());
  if (tapeFiles) {
    // What is on the paper but not cut off yet is a document too.
    tapeFiles->Write(emulator.Model().State().tape.CurrentDocument());
    emulator.Model().State().tape.SetListener(nullptr);
  }
  return 0;
}
