// The printer's clock. The date takes two commands: 22 gives it and puts the
// printer into mode 6 (a date waiting for confirmation); 23 repeats it, and
// only when both agree does the clock change. Either way 23 ends mode 6 and
// the printer returns to the mode it was in. The date cannot change while a
// shift is open (0x73): a shift belongs to its day. 21 sets the time of day
// and keeps the date.
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

DeviceDate ReadDate(ByteReader& params) {
  DeviceDate d;
  d.day = params.U8();
  d.month = params.U8();
  d.year = params.U8();
  return d;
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
  c.state.MoveClockTo(parts, c.now);
}

// 22: day, month, year - 2000 (bytes) -> nothing. Waits for 23 in mode 6.
void SetDate(CommandCall& c) {
  const DeviceDate date = ReadDate(c.params);
  if (c.BadFormat()) return;
  if (const uint8_t err = c.state.OfferDate(date)) c.Fail(err);
}

// 23: the same date again -> nothing. Outside mode 6: 0x73; another date:
// 0x33 and the clock stays as it was.
void ConfirmDate(CommandCall& c) {
  const DeviceDate date = ReadDate(c.params);
  if (c.BadFormat()) return;
  if (const uint8_t err = c.state.ConfirmDate(date, c.now)) c.Fail(err);
}

}  // namespace tessan::emu
