// The panel: one page in the browser that shows the virtual printer as it
// works (the paper tape as it prints, the state and counters, the journal
// of its documents with their fiscal data, the recent traffic) and acts on
// it with a click (paper, cover, drawer, the faults of the control
// channel). It serves HTTP on 127.0.0.1 only, from threads of its own:
// everything it reads or changes goes through the control channel's
// commands, run on the thread that owns the printer (Server::RunOnLoop), so
// the printer's serial and TCP side never sees the panel except as control
// commands between two turns of its loop. The page is built into the
// program (PanelPage.html): no files, no external resources, it works
// offline.
//
// Only its own page drives it (Access.h): changes come by POST with the
// run's token, and a foreign Host or Origin gets 403. Event streams hold
// threads of their own (Workers.h) fed by one broadcaster, so open pages
// never starve the requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Emulator.h"
#include "core/link/Trace.h"
#include "core/model/state/Tape.h"
#include "core/picture/TapePicture.h"

namespace tessan::emu::panel {

// Runs a function on the thread that owns the printer and waits for it;
// false when it did not run (the printer's loop is over).
using OnLoop = std::function<bool(const std::function<void()>&)>;

// The largest request body the panel takes: one control command.
inline constexpr size_t kMaxBody = 4096;
// How many cut documents the panel keeps as pictures, newest last.
inline constexpr size_t kKeptDocuments = 50;
// Event streams open at once; past them the panel answers 503.
inline constexpr size_t kMaxStreams = 128;

class Panel final : public TapeListener {
 public:
  // `renderer` draws the tape's pictures for the panel alone (it is used
  // from the panel's threads).
  Panel(Emulator& emulator, Trace& trace, OnLoop onLoop, TapeRenderer& renderer);
  ~Panel() override;
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // Binds 127.0.0.1:port (0: a free port); false with the reason.
  bool Open(int port, std::string& error);
  int Port() const;
  // This run's token, which changes need and the page carries.
  const std::string& Token() const;
  // Event streams open, and the workers free for requests beside them.
  size_t Streams() const;
  size_t FreeWorkers() const;
  // Serves on threads of its own until Stop().
  void Start();
  void Stop();

  // Listens to the tape in place of `next` (the tape's files, or nothing),
  // which still hears of every cut. Call before the loop runs.
  void Follow(TapeListener* next);
  // On the loop's thread: a document was cut off.
  void DocumentCut(const std::vector<TapeItem>& document) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::emu::panel
