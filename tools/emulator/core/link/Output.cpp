/*
 * Collects a session's replies as ordered steps for its transport. Back-to-back sends merge into
 * one byte step, so they go out in a single write, while pauses and closes stay as separate steps
 * in their places.
 */
#include "core/link/Output.h"

namespace tessan::emu {

void Output::Send(const Bytes& bytes) {
  // An empty send adds nothing, so no step ever holds zero bytes.
  if (bytes.empty()) return;
  if (!steps_.empty() && steps_.back().kind == OutStep::Kind::kBytes) {
    steps_.back().bytes.insert(steps_.back().bytes.end(), bytes.begin(), bytes.end());
  } else {
    steps_.push_back(OutStep{OutStep::Kind::kBytes, bytes, 0});
  }
}

void Output::Pause(int ms) {
  // A pause of zero or less is dropped.
  if (ms > 0) steps_.push_back(OutStep{OutStep::Kind::kPause, {}, ms});
}

void Output::Close() {
  steps_.push_back(OutStep{OutStep::Kind::kClose, {}, 0});
}

Bytes Output::AllBytes() const {
  Bytes all;
  for (const OutStep& s : steps_)
    all.insert(all.end(), s.bytes.begin(), s.bytes.end());
  return all;
}

bool Output::HasClose() const {
  for (const OutStep& s : steps_) {
    if (s.kind == OutStep::Kind::kClose) return true;
  }
  return false;
}

// Goes through Send, so bytes at the end of this output merge with bytes at the start of other.
void Output::Append(const Output& other) {
  for (const OutStep& s : other.steps_) {
    switch (s.kind) {
      case OutStep::Kind::kBytes:
        Send(s.bytes);
        break;
      case OutStep::Kind::kPause:
        Pause(s.pauseMs);
        break;
      case OutStep::Kind::kClose:
        Close();
        break;
    }
  }
}

}  // namespace tessan::emu
