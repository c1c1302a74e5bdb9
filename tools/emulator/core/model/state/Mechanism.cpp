/*
 * Plays prints out in time. StartPrint creates a job with an end time. Advance, fed with monotonic
 * milliseconds, either ends the job or stops it at a scripted paper end. SetPaper and
 * ContinuePrint move the submode through the no-paper states. PrintRefusal reads the same job and
 * submode to refuse new prints. While a job runs, the submode equals the numeric value of its
 * PrintKind.
 */
#include "core/model/state/Mechanism.h"

#include <algorithm>

#include "core/model/DeviceErrors.h"

namespace tessan::emu {
namespace {

constexpr uint16_t kPaperBits = flags::kReceiptRoll | flags::kReceiptPaperSensor;

}  // namespace

Fonts FactoryFonts() {
  // Sizes of fonts 1..9 in dots. Every font gets 576-dot paper, so font 1 gives 576 / 12 = 48
  // characters per line.
  const uint8_t widths[9] = {12, 24, 12, 24, 10, 16, 8, 12, 18};
  const uint8_t heights[9] = {24, 48, 48, 24, 20, 32, 16, 30, 36};
  Fonts fonts;
  for (size_t i = 0; i < fonts.size(); ++i)
    fonts[i] = FontMetrics{576, widths[i], heights[i]};
  return fonts;
}

AfterPrint Mechanism::Advance(int64_t nowMs) {
  if (!job_ || job_->stopped) return AfterPrint::kNothing;
  // The scripted paper end only takes effect when it falls strictly before the print's end. Until
  // then the job runs normally.
  if (job_->paperRunsOutAtMs && *job_->paperRunsOutAtMs <= nowMs &&
      *job_->paperRunsOutAtMs < job_->endsAtMs) {
    RunOutOfPaper(*job_->paperRunsOutAtMs);
    // The stopped job is kept, so later calls return kNothing until ContinuePrint resumes it.
    return AfterPrint::kNothing;
  }
  if (job_->endsAtMs > nowMs) return AfterPrint::kNothing;
  const AfterPrint after = job_->after;
  // Resetting the job means the after-effect, such as closing the shift, is returned exactly once.
  job_.reset();
  if (submode == submodes::kPrinting || submode == submodes::kPrintingReport) {
    submode = submodes::kIdle;
  }
  return after;
}

uint8_t Mechanism::PrintRefusal() const {
  // The checks run in order: still printing, cover open, waiting for B0, no paper. A running print
  // therefore reports 0x50 even with the cover open.
  if ((job_ && !job_->stopped) || submode == submodes::kPrinting ||
      submode == submodes::kPrintingReport) {
    return errors::kPrinting;
  }
  // The head is up with the cover: the sensors see no paper to print on.
  if ((flags & flags::kCoverOpen) != 0) return errors::kCoverOpen;
  if (submode == submodes::kAfterActiveNoPaper) return errors::kWaitingForContinue;
  if (submode == submodes::kPassiveNoPaper || submode == submodes::kActiveNoPaper ||
      !PaperPresent()) {
    return errors::kNoPaper;
  }
  return errors::kOk;
}

void Mechanism::StartPrint(PrintKind kind, AfterPrint after, int64_t nowMs,
                           std::optional<int64_t> lengthMs) {
  // An explicit length wins over the configured one for the kind.
  int64_t length = lengthMs.value_or(kind == PrintKind::kReport ? reportPrintMs : operationPrintMs);
  PrintJob job{kind, after, length, nowMs + length, 0, false, std::nullopt};
  // The countdown only ticks while it is positive. A value of 1 stops this very print: for a 50 ms
  // print started at 1000, it ends at 1050 and the paper runs out at 1025.
  if (paperOutOnPrint > 0 && --paperOutOnPrint == 0) {
    // The paper ends in the middle, so the print needs some length to have one.
    length = std::max<int64_t>(length, 2);
    job.lengthMs = length;
    job.endsAtMs = nowMs + length;
    job.paperRunsOutAtMs = nowMs + length / 2;
  }
  job_ = job;
  // Shows submode 5 for an operation or 4 for a report while the job runs.
  submode = static_cast<uint8_t>(kind);
}

void Mechanism::StopPrint() {
  job_.reset();
  // With the job gone there is nothing left to resume. Waiting for B0 returns to idle, and an
  // active lack of paper becomes a passive one.
  if (submode == submodes::kPrinting || submode == submodes::kPrintingReport ||
      submode == submodes::kAfterActiveNoPaper) {
    submode = submodes::kIdle;
  } else if (submode == submodes::kActiveNoPaper) {
    submode = submodes::kPassiveNoPaper;
  }
}

int64_t Mechanism::RemainingMs(int64_t nowMs) const {
  if (!job_) return 0;
  // A stopped job's remaining time is frozen; it does not count down with the clock.
  if (job_->stopped) return job_->remainingMs;
  return std::max<int64_t>(job_->endsAtMs - nowMs, 0);
}

double Mechanism::Progress(int64_t nowMs) const {
  // For example, a 300 ms print with 75 ms left reports 0.75.
  if (!job_ || job_->lengthMs <= 0) return 1.0;
  const int64_t done = job_->lengthMs - std::min(RemainingMs(nowMs), job_->lengthMs);
  return static_cast<double>(done) / static_cast<double>(job_->lengthMs);
}

void Mechanism::RunOutOfPaper(int64_t atMs) {
  // At least 1 ms stays to be printed, so a resumed job still has to end through Advance.
  job_->remainingMs = std::max<int64_t>(job_->endsAtMs - atMs, 1);
  job_->stopped = true;
  job_->paperRunsOutAtMs.reset();
  flags &= static_cast<uint16_t>(~kPaperBits);
  submode = submodes::kActiveNoPaper;
}

void Mechanism::SetPaper(bool present, int64_t nowMs) {
  if (present) {
    flags |= kPaperBits;
    // Loading paper clears a passive lack directly. After an active lack it goes to submode 3, and
    // B0 is needed.
    if (submode == submodes::kPassiveNoPaper) submode = submodes::kIdle;
    if (submode == submodes::kActiveNoPaper) submode = submodes::kAfterActiveNoPaper;
    return;
  }
  // Paper pulled during a running print stops the print at this moment.
  if (job_ && !job_->stopped) {
    RunOutOfPaper(nowMs);
    return;
  }
  flags &= static_cast<uint16_t>(~kPaperBits);
  // Only an idle printer moves to a passive lack; other submodes keep their value.
  if (submode == submodes::kIdle) submode = submodes::kPassiveNoPaper;
}

bool Mechanism::ContinuePrint(int64_t nowMs) {
  if (submode != submodes::kAfterActiveNoPaper) return false;
  if (job_ && job_->stopped) {
    job_->stopped = false;
    // The frozen remainder restarts from now: 25 ms left and B0 at 5000 gives an end at 5025.
    job_->endsAtMs = nowMs + job_->remainingMs;
    submode = static_cast<uint8_t>(job_->kind);
  } else {
    // Without a stopped job there is nothing to resume, so the printer simply returns to idle.
    submode = submodes::kIdle;
  }
  return true;
}

}  // namespace tessan::emu
