// The printer's clock. The date takes two commands: 22 gives it and puts the
// printer into mode 6 (a date waiting for confirmation); 23 repeats it, and
// only when both agree does the clock change. Either way 23 ends mode 6 and
// the printer returns to the mode it was in. The date cannot change while a
// shift is open (0x73): a shift belongs to its day. 21 sets the time of day
// and keeps the date.
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

struct DateBytes {
  uint8_t day, month, year;  // year - 2000
};

DateBytes ReadDate(ByteReader& params) {
  DateBytes d{};
  d.day = params.U8();
  d.month = params.U8();
  d.year = params.U8();
  return d;
}

bool ValidDate(const DateBytes& d) {
  return d.year <= 99 && IsValidDate(2000 + d.year, d.month, d.day);
}

// Moves the printer's clock so that it now reads `parts`.
void SetDeviceClock(CommandCall& c, const DateTimeParts& parts) {
  const std::optional<TDateTime> wanted = TryEncodeDateTime(parts);
  if (wanted) c.state.clockOffsetDays += *wanted - c.now;
}

}  // namespace

// 21: hours, minutes, seconds (bytes) -> nothing.
void SetTime(CommandCall& c) {
  const uint8_t hour = c.params.U8();
  const uint8_t minute = c.params.U8();
  const uint8_t second = c.params.U8();
  if (c.BadFormat()) return;
  if (!IsValidTime(hour, minute, second, 0)) return c.Fail(errors::kBadParameters);
  DateTimeParts parts = DecodeDateTime(c.now);
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  parts.millisecond = 0;
  SetDeviceClock(c, parts);
}

// 22: day, month, year - 2000 (bytes) -> nothing. Waits for 23 in mode 6.
void SetDate(CommandCall& c) {
  const DateBytes date = ReadDate(c.params);
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (s.shift.open) return c.Fail(errors::kWrongMode);
  if (!ValidDate(date)) return c.Fail(errors::kBadParameters);
  if (s.ModeNumber() != modes::kDateToConfirm) s.modeBeforeDate = s.mode;
  s.dateToConfirm = {date.day, date.month, date.year};
  s.mode = modes::kDateToConfirm;
}

// 23: the same date again -> nothing. Outside mode 6: 0x73; another date:
// 0x33 and the clock stays as it was.
void ConfirmDate(CommandCall& c) {
  const DateBytes date = ReadDate(c.params);
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (s.ModeNumber() != modes::kDateToConfirm) return c.Fail(errors::kWrongMode);
  s.mode = s.modeBeforeDate;
  if (s.dateToConfirm != std::array<uint8_t, 3>{date.day, date.month, date.year}) {
    return c.Fail(errors::kBadParameters);
  }
  DateTimeParts parts = DecodeDateTime(c.now);
  parts.year = 2000 + date.year;
  parts.month = date.month;
  parts.day = date.day;
  SetDeviceClock(c, parts);
}

}  // namespace tessan::emu
