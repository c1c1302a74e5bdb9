// The print mechanism: paper, cover and drawer, the submode of the state
// answers and the print that is running. A printing command does not finish
// when it is answered: the printer keeps printing for a while (submode 5, or
// 4 for a long report), may run out of paper half-way (submode 2), and after
// new paper is loaded waits for B0 (submode 3) before it prints the rest.
// The driver's print wait and Z report loop are built around exactly this,
// so the emulator plays it out in time.
//
// Print time runs on the monotonic clock, not on the printer's date-time,
// so that setting the printer's clock neither ends nor stretches a print.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tessan::emu {

// Bits of the printer flags word of the state answers.
namespace flags {
inline constexpr uint16_t kReceiptRoll = 1u << 1;         // receipt paper roll present
inline constexpr uint16_t kTwoDecimals = 1u << 4;         // decimal point: 2 digits
inline constexpr uint16_t kReceiptPaperSensor = 1u << 7;  // optical sensor sees paper
inline constexpr uint16_t kReceiptHeadLever = 1u << 9;    // thermal head lever down
inline constexpr uint16_t kCoverOpen = 1u << 10;
inline constexpr uint16_t kDrawerOpen = 1u << 11;
}  // namespace flags

// Submodes.
namespace submodes {
inline constexpr uint8_t kIdle = 0;
inline constexpr uint8_t kPassiveNoPaper = 1;
inline constexpr uint8_t kActiveNoPaper = 2;
inline constexpr uint8_t kAfterActiveNoPaper = 3;
inline constexpr uint8_t kPrintingReport = 4;
inline constexpr uint8_t kPrinting = 5;
}  // namespace submodes

// What a print is; the value is the submode shown while it prints.
enum class PrintKind : uint8_t {
  kOperation = submodes::kPrinting,
  kReport = submodes::kPrintingReport,
};

// What becomes true once a print is through. A Z report closes the shift
// only when its last line is out, so a printer that runs out of paper in the
// middle still reports the shift open.
enum class AfterPrint : uint8_t { kNothing, kCloseShift };

struct PrintJob {
  PrintKind kind = PrintKind::kOperation;
  AfterPrint after = AfterPrint::kNothing;
  int64_t lengthMs = 0;                     // the whole print
  int64_t endsAtMs = 0;                     // while running
  int64_t remainingMs = 0;                  // while stopped for lack of paper
  bool stopped = false;                     // paper ran out during this print
  std::optional<int64_t> paperRunsOutAtMs;  // scripted paper end inside this print
};

// What font N (1..9) looks like on the paper (26).
struct FontMetrics {
  uint16_t paperWidthDots = 576;
  uint8_t charWidthDots = 12;
  uint8_t charHeightDots = 24;
};
using Fonts = std::array<FontMetrics, 9>;
// 576-dot paper: font 1 gives 48 characters per line, the double-width
// font 2 gives 24, the others their own widths.
Fonts FactoryFonts();

inline constexpr int64_t kDefaultOperationPrintMs = 50;
inline constexpr int64_t kDefaultReportPrintMs = 300;
inline constexpr int64_t kMaxPrintMs = 600000;

class Mechanism {
 public:
  uint16_t flags = flags::kReceiptRoll | flags::kTwoDecimals | flags::kReceiptPaperSensor |
                   flags::kReceiptHeadLever;
  uint8_t submode = submodes::kIdle;
  Fonts fonts = FactoryFonts();

  // How long prints take. Small by default so that tests stay fast.
  int64_t operationPrintMs = kDefaultOperationPrintMs;
  int64_t reportPrintMs = kDefaultReportPrintMs;
  // 0, or N: the paper runs out half-way through the N-th print from now.
  int paperOutOnPrint = 0;

  bool PaperPresent() const { return (flags & flags::kReceiptPaperSensor) != 0; }
  const std::optional<PrintJob>& Job() const { return job_; }

  // Moves time on to nowMs: the paper may run out, a print may end. Returns
  // what the ended print leaves to be done.
  AfterPrint Advance(int64_t nowMs);

  // Device error for a command that wants to print now, 0 when it may:
  // still printing 0x50, the cover open 0x77, waiting for B0 0x58, no
  // paper 0x6B.
  uint8_t PrintRefusal() const;

  // Starts a print of the given kind (and, for tests and the control
  // channel, of the given length instead of the configured one).
  void StartPrint(PrintKind kind, AfterPrint after, int64_t nowMs,
                  std::optional<int64_t> lengthMs = std::nullopt);
  // Ends the running print at once without its after-effect (control channel).
  void StopPrint();
  // Milliseconds the current print still needs, 0 when none.
  int64_t RemainingMs(int64_t nowMs) const;
  // How far the current print has come, 0..1 (1 when none runs).
  double Progress(int64_t nowMs) const;
  // Whether the current print stands still because the paper ran out.
  bool Interrupted() const { return job_ && job_->stopped; }

  // Paper taken out or loaded. Taken out while printing: an active lack of
  // paper (submode 2) that stops the print; while idle: a passive lack
  // (submode 1). Loaded after an active lack: submode 3, waiting for B0.
  void SetPaper(bool present, int64_t nowMs);

  // B0: resumes a print stopped for lack of paper. False when the printer
  // is not waiting for it (not in submode 3).
  bool ContinuePrint(int64_t nowMs);

 private:
  void RunOutOfPaper(int64_t atMs);

  std::optional<PrintJob> job_;
};

}  // namespace tessan::emu
