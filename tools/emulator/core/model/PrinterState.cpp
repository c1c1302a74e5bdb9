// The printer's modes, its clock and its printing: the transitions that
// belong to no document.
#include "core/model/PrinterState.h"

#include <algorithm>

#include "base/Encoding.h"

namespace tessan::emu {
namespace {

// Fonts are numbered from 1, so the header's metrics sit in mechanism.fonts at index kHeaderFont -
// 1.
constexpr int kHeaderFont = 1;

}  // namespace

void PrinterState::SetMode(uint8_t modeByte, TDateTime now) {
  mode = modeByte;
  switch (ModeNumber()) {
    case modes::kShiftOpen:
      if (!shift.open) shift.openedAt = now;
      shift.open = true;
      break;
    case modes::kShiftOpen24h:
      // The clock counts in days, so 1.0 is one day. A shift that was closed, or open for less
      // than a day, is backdated to exactly a day before now, while one open longer keeps its real
      // opening time.
      if (!shift.open || now - shift.openedAt < 1.0) shift.openedAt = now - 1.0;
      shift.open = true;
      break;
    case modes::kShiftClosed:
      shift.open = false;
      break;
    default:
      break;
  }
}

void PrinterState::SetShiftOpen(bool open, TDateTime now) {
  const uint8_t m = ModeNumber();
  if (m == modes::kShiftOpen || m == modes::kShiftOpen24h || m == modes::kShiftClosed) {
    // In the three shift modes the mode byte must follow the shift, so the change goes through
    // SetMode. In any other mode only the shift flag and its opening time change.
    SetMode(open ? modes::kShiftOpen : modes::kShiftClosed, now);
  } else {
    if (open && !shift.open) shift.openedAt = now;
    shift.open = open;
  }
}

void PrinterState::Advance(int64_t nowMs, TDateTime now) {
  // Order matters: a print that has ended applies its after-print step, which may close the shift,
  // before the paper moves and before the 24-hour check reads the shift.
  Apply(mechanism.Advance(nowMs), now);
  MovePaper(nowMs);
  // Only mode 2 turns into mode 3; an open shift in any other mode keeps that mode here.
  if (shift.open && ModeNumber() == modes::kShiftOpen && now - shift.openedAt >= 1.0) {
    mode = modes::kShiftOpen24h;
  }
}

void PrinterState::MovePaper(int64_t nowMs) {
  if (mechanism.Job()) {
    // The paper follows the print's progress linearly across its items: with printFrom 10, printTo
    // 30 and progress 0.5, items up to position 20 come out.
    const double progress = mechanism.Progress(nowMs);
    tape.FeedOut(printFrom +
                 static_cast<uint64_t>(progress * static_cast<double>(printTo - printFrom)));
    return;
  }
  if (!receipt) tape.FeedOut(tape.End());
}

uint8_t PrinterState::OfferDate(const DeviceDate& date) {
  if (shift.open) return errors::kWrongMode;  // a shift belongs to its day
  if (date.year > 99 || !IsValidDate(2000 + date.year, date.month, date.day)) {
    return errors::kBadParameters;
  }
  // Saved only on the first 22, so a second offer before 23 still returns to the mode held before
  // mode 6, not to mode 6 itself.
  if (ModeNumber() != modes::kDateToConfirm) modeBeforeDate = mode;
  dateToConfirm = date;
  mode = modes::kDateToConfirm;
  return errors::kOk;
}

uint8_t PrinterState::ConfirmDate(const DeviceDate& date, TDateTime now) {
  if (ModeNumber() != modes::kDateToConfirm) return errors::kWrongMode;
  // The mode is restored before the date is compared, so a mismatching 23 also ends mode 6 and the
  // date must be offered again.
  mode = modeBeforeDate;
  if (date != dateToConfirm) return errors::kBadParameters;
  // Only the date is replaced; the time of day is taken from now.
  DateTimeParts parts = DecodeDateTime(now);
  parts.year = 2000 + date.year;
  parts.month = date.month;
  parts.day = date.day;
  MoveClockTo(parts, now);
  return errors::kOk;
}

void PrinterState::MoveClockTo(const DateTimeParts& parts, TDateTime now) {
  const std::optional<TDateTime> wanted = TryEncodeDateTime(parts);
  // The offset grows by the gap between the wanted moment and now, so later readings keep that
  // gap.
  if (wanted) clockOffsetDays += *wanted - now;
}

bool PrinterState::PrintsOnPaper() const {
  return tables.Number(tables::kRegional, 1, tables::kDoNotPrintField) == 0;
}

uint8_t PrinterState::PrintRefusal() const {
  const uint8_t refusal = mechanism.PrintRefusal();
  // Without paper output only a print still running stands in the way.
  if (!PrintsOnPaper() && refusal != errors::kPrinting) return errors::kOk;
  return refusal;
}

void PrinterState::Print(PrintKind kind, AfterPrint after, int64_t nowMs, TDateTime now) {
  // Without paper output the after-print step happens at once, so a shift close left to a print
  // still takes place.
  if (!PrintsOnPaper()) return Apply(after, now);
  // Everything still in the printer goes out with this print: an open
  // receipt's lines and the document's own.
  printFrom = tape.OnPaper();
  // printTo is read after the document's lines are on the tape, so callers must write their lines
  // before calling Print, as PrintHeader does.
  printTo = tape.End();
  mechanism.StartPrint(kind, after, nowMs);
  // Advancing at once lets a print already through at nowMs end and apply its step here rather
  // than at the next request.
  Apply(mechanism.Advance(nowMs), now);
  MovePaper(nowMs);
}

uint8_t PrinterState::PrintHeader(int64_t nowMs, TDateTime now) {
  // The refusal is checked before any line goes on the tape, so a refused header leaves the tape
  // as it was.
  if (const uint8_t err = PrintRefusal()) return err;
  if (PrintsOnPaper()) {
    const FontMetrics& cell = mechanism.fonts[kHeaderFont - 1];
    // Characters per line in the header font, where the max with 1 avoids a division by zero.
    // Example: 576 dots at 12 per character give 48, and a 20-character line is indented 14
    // spaces.
    const size_t width = cell.paperWidthDots / std::max<size_t>(1, cell.charWidthDots);
    for (const std::string& line : memory.header) {
      const std::string text = Utf8ToCp1251(line);
      const size_t indent = text.size() < width ? (width - text.size()) / 2 : 0;
      tape.Text(tapes::kReceipt, kHeaderFont, std::string(indent, ' ') + text);
    }
  }
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::CutPaper() {
  if (const uint8_t err = PrintRefusal()) return err;
  if (PrintsOnPaper()) tape.Cut();
  return errors::kOk;
}

uint8_t PrinterState::IdleMode() const {
  if (!shift.open) return modes::kShiftClosed;
  // Mode 3 survives only if the printer is in mode 3 now; coming from any other mode, an open
  // shift maps to mode 2.
  return ModeNumber() == modes::kShiftOpen24h ? modes::kShiftOpen24h : modes::kShiftOpen;
}

uint8_t PrinterState::ShiftRefusal() const {
  switch (ModeNumber()) {
    case modes::kShiftOpen:
      return errors::kOk;
    case modes::kShiftOpen24h:
      return errors::kShiftOver24h;
    case modes::kShiftClosed:
      return errors::kShiftNotOpen;
    case modes::kDocumentOpen:
      return errors::kReceiptOpen;
    default:
      return errors::kWrongMode;
  }
}

uint8_t PrinterState::FfdVersion() const {
  return static_cast<uint8_t>(tables.Number(tables::kRegional, 1, tables::kFfdVersionField));
}

void PrinterState::Apply(AfterPrint after, TDateTime now) {
  switch (after) {
    case AfterPrint::kCloseShift:
      EndShift(now);
      break;
    case AfterPrint::kNothing:
      break;
  }
}

}  // namespace tessan::emu
