/*
 * Maps named text keys onto fields of the emulated printer's state so they can be read and changed
 * as strings. Each StateKey pairs a name and a description with a getter, which renders the
 * current value as text, and a setter, which returns an empty string on success or an error
 * message. Plain numeric and text fields get their accessors from templates over pointers to
 * members (Top, In) through the macros. Clock, paper, OFD queue, table and register keys have
 * hand-written pairs that go through PrinterModel::State(), using DeviceTime() for calendar time
 * and NowMs() for the millisecond clock. StateKeys exposes the whole table, and FindStateKey looks
 * up one entry by name.
 */
#include "core/control/StateKeys.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

#include "base/Encoding.h"
#include "base/Text.h"

namespace tessan::emu {
namespace {

using S = PrinterState;

// Trims control characters, parses a signed 64-bit number and rejects negatives and anything above
// max, so every failure becomes nullopt. For example, "300" with max 255 gives nullopt.
std::optional<uint64_t> Unsigned(std::string_view text, uint64_t max) {
  auto v = ParseInt64(std::string(TrimControl(text)));
  if (!v || *v < 0 || static_cast<uint64_t>(*v) > max) return std::nullopt;
  return static_cast<uint64_t>(*v);
}

std::string Dec(uint64_t v) {
  return Format("%llu", static_cast<unsigned long long>(v));
}

// Shared error text of the numeric setters; for max 0xFFFF it reads "a number 0..65535 is
// expected".
std::string NumberExpected(uint64_t max) {
  return Format("a number 0..%llu is expected", static_cast<unsigned long long>(max));
}

// Access to a field of the state, directly or inside one of its parts.
template <auto Field>
struct Top {
  // Field is a pointer to a member of PrinterState, so Of returns that member of s by reference
  // for both reading and writing.
  static auto& Of(S& s) { return s.*Field; }
  static const auto& Of(const S& s) { return s.*Field; }
};
// Two-level access: Part is a member of PrinterState and Field is a member of that part's type, so
// In<&S::mechanism, ...> reaches s.mechanism.<field>.
template <auto Part, auto Field>
struct In {
  static auto& Of(S& s) { return (s.*Part).*Field; }
  static const auto& Of(const S& s) { return (s.*Part).*Field; }
};

// Getters and setters of plain numeric fields, generated per field.
template <typename M, uint64_t Max>
std::string SetNumber(PrinterModel& m, std::string_view value) {
  // The range is checked against Max before anything is written, so a rejected value leaves the
  // field unchanged.
  auto v = Unsigned(value, Max);
  if (!v) return NumberExpected(Max);
  auto& field = M::Of(m.State());
  // decltype(field) is a reference type; stripping it gives the field's own type for the narrowing
  // cast of the checked value.
  field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
  return {};
}

template <typename M>
std::string GetNumber(const PrinterModel& m) {
  // The field converts to uint64_t on the way into Dec, so every numeric field prints as unsigned
  // decimal.
  return Dec(M::Of(m.State()));
}

template <typename M, size_t MaxSize>
std::string SetString(PrinterModel& m, std::string_view value) {
  // MaxSize counts bytes of the value as given, not characters; an empty value is rejected, so
  // these keys cannot clear a text field.
  if (value.empty() || value.size() > MaxSize) {
    return Format("1..%u bytes are expected", static_cast<unsigned>(MaxSize));
  }
  M::Of(m.State()) = std::string(value);
  return {};
}

template <typename M>
std::string GetString(const PrinterModel& m) {
  return M::Of(m.State());
}

template <uint16_t Bit>
std::string GetFlag(const PrinterModel& m) {
  // Reads one bit of the flags word; the "flags" key edits the whole word, while these keys touch
  // a single bit.
  return (m.State().mechanism.flags & Bit) ? "1" : "0";
}

template <uint16_t Bit>
std::string SetFlag(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "0 or 1 is expected";
  uint16_t& f = m.State().mechanism.flags;
  // Sets or clears only Bit and keeps the other bits. For example, flags 0x0002 with Bit 0x0800
  // and value 1 gives 0x0802.
  f = *v ? static_cast<uint16_t>(f | Bit) : static_cast<uint16_t>(f & ~Bit);
  return {};
}

template <uint8_t Table, uint8_t Field, uint64_t Max>
std::string GetTableNumber(const PrinterModel& m) {
  // Always reads row 1 of the table. Max is unused here, so the getter takes the same template
  // arguments as its setter.
  return Dec(m.State().tables.Number(Table, 1, Field));
}

template <uint8_t Table, uint8_t Field, uint64_t Max>
std::string SetTableNumber(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, Max);
  if (!v) return NumberExpected(Max);
  // Writes row 1 of the table only after the range check has passed.
  m.State().tables.SetNumber(Table, 1, Field, *v);
  return {};
}

template <uint8_t Table, uint8_t Field>
std::string GetTableText(const PrinterModel& m) {
  return m.State().tables.Text(Table, 1, Field);
}

template <uint8_t Table, uint8_t Field>
std::string SetTableText(PrinterModel& m, std::string_view value) {
  SettingsTables& t = m.State().tables;
  // The length limit comes from the field's declared size in the table description, not from a
  // constant here.
  const size_t size = t.Field(Table, Field)->size;
  // The table keeps code page 1251: one byte a character.
  if (value.empty() || Utf8ToCp1251(value).size() > size) {
    // For example, a six-letter Cyrillic word is twelve bytes in UTF-8 but six after conversion,
    // so it fits a six-byte field.
    return Format("1..%u characters are expected", static_cast<unsigned>(size));
  }
  // The UTF-8 text is what gets stored; the conversion above is used only to measure its length.
  t.SetText(Table, 1, Field, std::string(value));
  return {};
}

// --- the printer --------------------------------------------------------

std::string GetMode(const PrinterModel& m) {
  return Dec(m.State().mode);
}
std::string SetMode(PrinterModel& m, std::string_view value) {
  // The whole byte is accepted; the key description gives its meaning as low four bits the mode
  // and high four bits its state.
  auto v = Unsigned(value, 0xFF);
  if (!v) return "a mode byte 0..255 is expected (low four bits mode, high four bits its state)";
  // Goes through PrinterState::SetMode with the device time instead of writing mode directly.
  m.State().SetMode(static_cast<uint8_t>(*v), m.DeviceTime());
  return {};
}

std::string GetShiftOpen(const PrinterModel& m) {
  return m.State().shift.open ? "1" : "0";
}
std::string SetShiftOpen(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "0 or 1 is expected";
  // Uses the state's own SetShiftOpen with the device time; the key description says this keeps
  // modes 2, 3 and 4 in step.
  m.State().SetShiftOpen(*v != 0, m.DeviceTime());
  return {};
}

std::string GetClock(const PrinterModel& m) {
  // Shows the device clock, which is the host time shifted by clockOffsetDays.
  return FormatDateTime("yyyy-mm-ddThh:nn:ss", m.DeviceTime());
}
std::string SetClock(PrinterModel& m, std::string_view value) {
  // "host" drops the offset, so the device clock follows the host clock again.
  if (value == "host") {
    m.State().clockOffsetDays = 0.0;
    return {};
  }
  std::string error;
  auto t = ParseXmlDateTime(value, error);
  // The parser's own message in error is discarded in favour of a fixed hint.
  if (!t) return "yyyy-mm-ddThh:nn:ss or 'host' is expected";
  // The offset grows by the gap between the requested and the current device time, so it
  // accumulates. For example, an offset of 1.5 days and a request 0.5 day behind the device clock
  // leave an offset of 1.0.
  m.State().clockOffsetDays += *t - m.DeviceTime();
  return {};
}

// --- paper and printing --------------------------------------------------

std::string GetPaper(const PrinterModel& m) {
  return m.State().mechanism.PaperPresent() ? "1" : "0";
}
std::string SetPaper(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "1 (paper loaded) or 0 (paper out) is expected";
  // The paper change is stamped with the millisecond clock NowMs, the clock the mechanism uses,
  // not with the calendar device time.
  m.State().mechanism.SetPaper(*v != 0, m.NowMs());
  return {};
}

std::string GetPrinting(const PrinterModel& m) {
  const Mechanism& mech = m.State().mechanism;
  // The time left is read before the job is checked; it is only used when a job exists.
  const int64_t left = mech.RemainingMs(m.NowMs());
  if (!mech.Job()) return "0";
  // A report job with 120 ms left reads "report 120", and an operation job reads "120".
  return (mech.Job()->kind == PrintKind::kReport ? "report " : "") +
         Dec(static_cast<uint64_t>(left));
}
std::string SetPrinting(PrinterModel& m, std::string_view value) {
  const std::string_view reportPrefix = "report ";
  // Only the exact prefix "report " with one space selects a report print.
  const bool report = value.substr(0, reportPrefix.size()) == reportPrefix;
  auto ms = Unsigned(report ? value.substr(reportPrefix.size()) : value, kMaxPrintMs);
  if (!ms) return "MS or 'report MS' (0..600000) is expected";
  Mechanism& mech = m.State().mechanism;
  // Plain "0" stops the current print, while "report 0" still starts a report print of zero
  // length.
  if (*ms == 0 && !report) {
    mech.StopPrint();
    return {};
  }
  // Paper is checked only before starting a print; stopping works without it.
  if (!mech.PaperPresent()) return "the printer has no paper";
  // Starts the print at NowMs with AfterPrint::kNothing, for the parsed number of milliseconds.
  mech.StartPrint(report ? PrintKind::kReport : PrintKind::kOperation, AfterPrint::kNothing,
                  m.NowMs(), static_cast<int64_t>(*ms));
  return {};
}

std::string GetHeader(const PrinterModel& m) {
  const std::vector<std::string>& lines = m.State().memory.header;
  // "-" stands for no header, the same token SetHeader takes to clear it, so the read value can be
  // written back.
  if (lines.empty()) return "-";
  std::string text;
  for (const std::string& line : lines)
    text += (text.empty() ? "" : "|") + line;
  return text;
}
std::string SetHeader(PrinterModel& m, std::string_view value) {
  constexpr size_t kMaxLines = 8, kMaxLine = 100;
  std::vector<std::string> lines;
  // Splitting on '|' means a stored line can never contain that character.
  if (value != "-") {
    for (std::string& line : Split(std::string(value), '|'))
      lines.push_back(std::move(line));
  }
  // Both limits are checked on the local copy, so a rejected value leaves the stored header
  // untouched; lengths are in bytes.
  if (lines.size() > kMaxLines || std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.size() > kMaxLine;
      })) {
    return "up to 8 lines of up to 100 bytes, separated by '|', or '-' for none";
  }
  m.State().memory.header = std::move(lines);
  return {};
}

// --- fiscal storage -------------------------------------------------------

std::string GetExpiry(const PrinterModel& m) {
  const FiscalStorage& fn = m.State().fn;
  // The year is stored as an offset from 2000, so a stored 25 prints as 2025.
  return Format("%04d-%02d-%02d", 2000 + fn.expiryYear, fn.expiryMonth, fn.expiryDay);
}
std::string SetExpiry(PrinterModel& m, std::string_view value) {
  DateTimeParts date;
  if (value == "today" || value == "yesterday") {
    // "yesterday" is the device date one day earlier, taken from the emulated clock rather than
    // the host clock.
    date = DecodeDateTime(m.DeviceTime() - (value == "yesterday" ? 1.0 : 0.0));
  } else if (value == "far") {
    date = DateTimeParts{2099, 12, 31};
  } else {
    std::string error;
    // A bare date gets a midnight time appended so the date-time parser accepts it.
    auto t = ParseXmlDateTime(std::string(value) + "T00:00:00", error);
    if (!t) return "yyyy-mm-dd, 'today', 'yesterday' or 'far' is expected";
    date = DecodeDateTime(*t);
  }
  // The stored year is year - 2000 in a uint8_t, so 2000..2255 is the range that fits 0..255.
  if (date.year < 2000 || date.year > 2255) return "a year 2000..2255 is expected";
  FiscalStorage& fn = m.State().fn;
  fn.expiryYear = static_cast<uint8_t>(date.year - 2000);
  fn.expiryMonth = static_cast<uint8_t>(date.month);
  fn.expiryDay = static_cast<uint8_t>(date.day);
  return {};
}

std::string GetOfdUnsent(const PrinterModel& m) {
  // The count of documents still waiting in the OFD queue.
  return Dec(m.State().fn.ofd.unsent.size());
}
std::string SetOfdUnsent(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 0xFFFF);
  if (!v) return NumberExpected(0xFFFF);
  FiscalStorage& fn = m.State().fn;
  // Fewer than now sends the difference, the oldest per the key description. For example, 3 unsent
  // and a target of 1 gives Send(2).
  if (*v < fn.ofd.unsent.size()) fn.ofd.Send(fn.ofd.unsent.size() - *v);
  // More than now issues receipts one at a time at the device time with the current shift number;
  // 3 unsent and a target of 5 issues two. The loop stops only when the queue size reaches the
  // target, so it counts on each Issue call adding one unsent entry.
  while (fn.ofd.unsent.size() < *v) {
    JournalEntry entry;
    entry.shift = m.State().shift.number;
    fn.Issue(fdTypes::kReceipt, m.DeviceTime(), {}, std::move(entry));
  }
  return {};
}

std::string GetSilent(const PrinterModel& m) {
  // A printer that was never silenced keeps the earliest possible end, so the
  // time left is only worked out once the end is still ahead: the difference
  // with the smallest value would overflow.
  const int64_t until = m.State().silentUntilMs;
  const int64_t now = m.NowMs();
  // For example, until 5000 and now 3200 reads "1800"; an end at or before now reads "0".
  return until > now ? Dec(static_cast<uint64_t>(until - now)) : "0";
}
std::string SetSilent(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 3600000);
  if (!v) return NumberExpected(3600000);
  // The limit 3600000 ms is one hour. Zero stores INT64_MIN, the earliest possible end, which
  // GetSilent treats as already past.
  m.State().silentUntilMs = *v == 0 ? INT64_MIN : m.NowMs() + static_cast<int64_t>(*v);
  return {};
}

std::string GetOfdAge(const PrinterModel& m) {
  const OfdQueue& ofd = m.State().fn.ofd;
  // An empty queue reads as age zero.
  if (ofd.unsent.empty()) return "0";
  // Age in seconds between the device time and the oldest (front) unsent entry; an entry dated
  // ahead of the device clock is shown as 0.
  const int64_t age = ToUnixSeconds(m.DeviceTime()) - ToUnixSeconds(ofd.unsent.front().time);
  return Dec(static_cast<uint64_t>(std::max<int64_t>(age, 0)));
}
std::string SetOfdAge(PrinterModel& m, std::string_view value) {
  // The upper bound is 100 years of 365 days in seconds, 3153600000.
  auto v = Unsigned(value, 100LL * 365 * 86400);
  if (!v) return "an age in seconds is expected";
  OfdQueue& ofd = m.State().fn.ofd;
  if (ofd.unsent.empty()) return "no unsent documents (set ofd-unsent first)";
  const int64_t age = ToUnixSeconds(m.DeviceTime()) - ToUnixSeconds(ofd.unsent.front().time);
  // Age receives the change, not the target. A current age of 60 s and a request of 3600 s give
  // Age(3540), and the key description says the other entries keep their distance to the oldest.
  ofd.Age(static_cast<int64_t>(*v) - age);
  return {};
}

std::string GetOfdBadDate(const PrinterModel& m) {
  return m.State().fn.ofd.badDate ? "1" : "0";
}
std::string SetOfdBadDate(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "0 or 1 is expected";
  m.State().fn.ofd.badDate = *v != 0;
  return {};
}

std::string GetFdCut(const PrinterModel& m) {
  const auto& cut = m.State().fn.archive.cutAfterChunks;
  // An unset cut reads "off", the same word SetFdCut takes to clear it.
  return cut ? Dec(static_cast<uint64_t>(*cut)) : "off";
}
std::string SetFdCut(PrinterModel& m, std::string_view value) {
  auto& cut = m.State().fn.archive.cutAfterChunks;
  if (value == "off") {
    cut.reset();
    return {};
  }
  auto v = Unsigned(value, 0xFFFF);
  if (!v) return "a number of pieces or 'off' is expected";
  // Any number 0..65535 arms the cut, including 0.
  cut = static_cast<int>(*v);
  return {};
}

std::string GetMarking(const PrinterModel& m) {
  std::string text;
  for (MarkingOutcome o : m.State().marking.next)
    text += (text.empty() ? "" : " ") + std::string(MarkingOutcomeName(o));
  // Outcomes are printed space-separated in queue order; an empty queue reads "-".
  return text.empty() ? "-" : text;
}
std::string SetMarking(PrinterModel& m, std::string_view value) {
  std::deque<MarkingOutcome> next;
  if (value != "-") {
    std::string word;
    // A trailing space is appended so the last word is flushed by the separator branch inside the
    // loop.
    const std::string text = std::string(value) + " ";
    for (char ch : text) {
      // Space, comma and tab all separate words; runs of separators give empty words, which are
      // skipped.
      if (ch != ' ' && ch != ',' && ch != '\t') {
        word += ch;
        continue;
      }
      if (word.empty()) continue;
      auto o = ParseMarkingOutcome(word);
      // On an unknown word the function returns before the state is touched, since the queue is
      // built in a local deque. For example, "valid,invalid  d3" queues valid, invalid, d3.
      if (!o) {
        return "outcomes valid, valid-online, invalid, invalid-online, not-checked, d3 "
               "(or '-') are expected";
      }
      next.push_back(*o);
      word.clear();
    }
  }
  m.State().marking.next = std::move(next);
  return {};
}

// --- tables ----------------------------------------------------------------

constexpr std::array<std::pair<TaxRates, const char*>, 4> kTaxRateNames{{
    {TaxRates::kAll, "all"},
    {TaxRates::kNo5And7, "no-5-7"},
    {TaxRates::kNo22, "no-22"},
    {TaxRates::kOld, "old"},
}};

std::string GetTaxRates(const PrinterModel& m) {
  // Compares the table's current rates with each named set; a table that matches none reads "?".
  for (const auto& [rates, name] : kTaxRateNames) {
    if (rates == m.State().tables.CurrentTaxRates()) return name;
  }
  return "?";
}
std::string SetTaxRates(PrinterModel& m, std::string_view value) {
  for (const auto& [rates, name] : kTaxRateNames) {
    // Only the exact names from kTaxRateNames are accepted.
    if (value == name) {
      m.State().tables.SetTaxRates(rates);
      return {};
    }
  }
  return "all, no-5-7, no-22 or old is expected";
}

uint64_t Password(const SettingsTables& t, int op) {
  // Reads the password field from row op of the operators table.
  return t.Number(tables::kOperators, static_cast<uint16_t>(op), tables::kOperatorPassword);
}

std::string GetAdminPasswordHolder(const PrinterModel& m) {
  const SettingsTables& t = m.State().tables;
  // Only the lowest-numbered operator sharing the administrator's password is reported, even when
  // several share it.
  for (int op = 1; op < tables::kSysAdmin; ++op) {
    if (Password(t, op) == Password(t, tables::kSysAdmin)) return Dec(static_cast<uint64_t>(op));
  }
  return "0";
}
std::string SetAdminPasswordHolder(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, tables::kSysAdmin - 1);
  // Operator numbers run from 1 to one below kSysAdmin; 0 means none.
  if (!v) return "an operator 1..29, or 0 for none, is expected";
  SettingsTables& t = m.State().tables;
  const uint64_t admin = Password(t, tables::kSysAdmin);
  if (*v == 0) {
    // Every operator holding the administrator's password gets its own number as a password, which
    // the key description calls its factory password.
    for (int op = 1; op < tables::kSysAdmin; ++op) {
      if (Password(t, op) == admin) {
        t.SetNumber(tables::kOperators, static_cast<uint16_t>(op), tables::kOperatorPassword,
                    static_cast<uint64_t>(op));
      }
    }
  } else {
    // Copies the administrator's password into row v only; other operators that already hold it
    // keep it, so the getter may still report a lower number.
    t.SetNumber(tables::kOperators, static_cast<uint16_t>(*v), tables::kOperatorPassword, admin);
  }
  return {};
}

// --- registers ---------------------------------------------------------------

template <typename Registers>
std::string ListRegisters(const Registers& regs) {
  // Lists non-zero registers as "R=V" pairs separated by spaces, and "-" when all are zero. For
  // example, regs[3]=100 and regs[10]=5 read "3=100 10=5".
  std::string text;
  for (size_t r = 0; r < regs.size(); ++r) {
    if (regs[r] != 0) {
      text += (text.empty() ? "" : " ") + Dec(r) + "=" + Dec(static_cast<uint64_t>(regs[r]));
    }
  }
  return text.empty() ? "-" : text;
}

// "R V" or "R=V".
template <typename Registers>
std::string SetRegister(Registers& regs, std::string_view value, uint64_t max) {
  // '=' is turned into a space so "12=500" and "12 500" parse the same way.
  std::string text(value);
  for (char& ch : text) {
    if (ch == '=') ch = ' ';
  }
  // The text splits at the first space: the register index is bounded by the array size and the
  // value by max.
  const size_t space = text.find(' ');
  if (space != std::string::npos) {
    auto r = Unsigned(std::string_view(text).substr(0, space), regs.size() - 1);
    auto v = Unsigned(std::string_view(text).substr(space + 1), max);
    if (r && v) {
      // The value is narrowed to the register element type after the range check.
      regs[*r] = static_cast<typename Registers::value_type>(*v);
      return {};
    }
  }
  // Any failure (no separator, a bad index or a bad value) gives this message and writes nothing.
  return Format("'REGISTER VALUE' is expected (register 0..%u, value 0..%llu)",
                static_cast<unsigned>(regs.size() - 1), static_cast<unsigned long long>(max));
}

std::string GetCashRegisters(const PrinterModel& m) {
  return ListRegisters(m.State().shift.cashRegisters);
}
std::string SetCashRegister(PrinterModel& m, std::string_view value) {
  // Cash registers are bounded by kCashRegisterMax.
  return SetRegister(m.State().shift.cashRegisters, value, kCashRegisterMax);
}
std::string GetOperationRegisters(const PrinterModel& m) {
  return ListRegisters(m.State().shift.operationRegisters);
}
std::string SetOperationRegister(PrinterModel& m, std::string_view value) {
  // Operation registers are bounded by 0xFFFF.
  return SetRegister(m.State().shift.operationRegisters, value, 0xFFFF);
}

// Each macro expands to the getter and setter pair that fills the last two StateKey arguments.
// decltype(S::part) names the part's type, which forms the inner member pointer for In.
#define NUM(field, max) GetNumber<Top<&S::field>>, SetNumber<Top<&S::field>, max>
#define PART_NUM(part, field, max)                    \
  GetNumber<In<&S::part, &decltype(S::part)::field>>, \
      SetNumber<In<&S::part, &decltype(S::part)::field>, max>
#define PART_TEXT(part, field, size)                  \
  GetString<In<&S::part, &decltype(S::part)::field>>, \
      SetString<In<&S::part, &decltype(S::part)::field>, size>

// Each entry is name, description, getter and setter, and the array length is deduced from the
// list. The names are all distinct, and this order is the one StateKeys exposes.
constexpr std::array kKeys{
    // The printer.
    StateKey{"mode",
             "mode byte: low four bits the mode (2 shift open, 3 open over 24 h, "
             "4 closed, 8 document open...), high four bits its state",
             GetMode, SetMode},
    StateKey{"submode",
             "submode: 0 idle, 1 passive / 2 active lack of paper, "
             "3 after an active lack (B0 continues), 4 and 5 printing",
             PART_NUM(mechanism, submode, 0xFF)},
    StateKey{"flags", "printer flags word (bits: 1 roll, 7 paper sensor, 10 cover, 11 drawer)",
             PART_NUM(mechanism, flags, 0xFFFF)},
    StateKey{"drawer", "1 drawer open, 0 closed", GetFlag<flags::kDrawerOpen>,
             SetFlag<flags::kDrawerOpen>},
    StateKey{"cover", "1 cover open, 0 closed", GetFlag<flags::kCoverOpen>,
             SetFlag<flags::kCoverOpen>},
    StateKey{"shift-open", "1 shift open, 0 closed (keeps modes 2/3/4 in step)", GetShiftOpen,
             SetShiftOpen},
    StateKey{"shift-number", "number of the open shift, or of the last closed one",
             PART_NUM(shift, number, 0xFFFF)},
    StateKey{"receipt-number", "receipt number in the shift",
             PART_NUM(shift, receiptNumber, 0xFFFF)},
    StateKey{"doc-number", "through number of the current document",
             PART_NUM(document, number, 0xFFFF)},
    StateKey{"operator", "operator number the state answers report", NUM(operatorNumber, 30)},
    StateKey{"clock", "printer clock, yyyy-mm-ddThh:nn:ss, or 'host' for the host's time", GetClock,
             SetClock},
    StateKey{"silent",
             "MS: the printer hears and says nothing on any connection for MS ms (0 ends it); "
             "reads the time left",
             GetSilent, SetSilent},
    // Paper and printing.
    StateKey{"paper",
             "1 paper loaded, 0 paper out (while printing: active lack, submode 2, "
             "and the print stops; loaded again: submode 3 until B0)",
             GetPaper, SetPaper},
    StateKey{"print-ms", "how long printing an operation takes (submode 5), ms (default 50)",
             PART_NUM(mechanism, operationPrintMs, kMaxPrintMs)},
    StateKey{"report-ms",
             "how long printing a long report such as Z takes (submode 4), ms "
             "(default 300)",
             PART_NUM(mechanism, reportPrintMs, kMaxPrintMs)},
    StateKey{"printing",
             "the print in progress: MS (submode 5) or 'report MS' (submode 4) starts one "
             "now, 0 stops it; reads the time it still needs",
             GetPrinting, SetPrinting},
    StateKey{"paper-out-on-print",
             "N: the paper runs out half-way through the N-th print from now (0 never)",
             PART_NUM(mechanism, paperOutOnPrint, 1000)},
    StateKey{"header", "the header lines 52 prints (UTF-8), separated by '|'; '-' for none",
             GetHeader, SetHeader},
    // Identity.
    StateKey{"serial", "printer serial number", PART_NUM(identity, serialNumber, 0xFFFFFFFF)},
    StateKey{"type", "device type (FC answer)", PART_NUM(identity, deviceType, 0xFF)},
    StateKey{"subtype", "device subtype", PART_NUM(identity, deviceSubtype, 0xFF)},
    StateKey{"protocol-version", "protocol version", PART_NUM(identity, protocolVersion, 0xFF)},
    StateKey{"protocol-subversion", "protocol subversion",
             PART_NUM(identity, protocolSubversion, 0xFF)},
    StateKey{"model", "model code (0xFA ШТРИХ-М-01Ф, 0xFC ШТРИХ-ЛАЙТ-01Ф, 0x33 ШТРИХ-МИНИ-02Ф...)",
             PART_NUM(identity, model, 0xFF)},
    StateKey{"language", "language code (0 Russian)", PART_NUM(identity, language, 0xFF)},
    StateKey{"name", "device name (UTF-8; sent in code page 1251)", PART_TEXT(identity, name, 100)},
    StateKey{"barcode-commands",
             "1: the printer draws barcodes itself (C2, CB, DE); 0: it answers them with 0x37, "
             "as a model without them",
             PART_NUM(identity, drawsBarcodes, 1)},
    // Fiscal storage.
    StateKey{"fn-phase", "fiscal storage life phase bits", PART_NUM(fn, phase, 0xFF)},
    StateKey{"fn-document",
             "open fiscal storage document (0 none, 2 shift opening, 4 receipt, 8 shift closing, "
             "0x14 correction receipt)",
             PART_NUM(fn, openDocument, 0xFF)},
    StateKey{"fn-warnings", "fiscal storage warning flags (bits 0..2: storage near its end)",
             PART_NUM(fn, warnings, 0xFF)},
    StateKey{"fn-number", "fiscal storage number (16 characters)", PART_TEXT(fn, number, 16)},
    StateKey{"fd-number", "number of the last fiscal document",
             PART_NUM(fn, lastFdNumber, 0xFFFFFFFF)},
    StateKey{"fn-expiry", "storage expiry date: yyyy-mm-dd, today, yesterday or far (2099-12-31)",
             GetExpiry, SetExpiry},
    StateKey{"inn", "taxpayer number of the registration (table 18 field 2)",
             GetTableText<tables::kFiscalStorage, tables::kTaxpayerNumberField>,
             SetTableText<tables::kFiscalStorage, tables::kTaxpayerNumberField>},
    StateKey{"rnm", "registration number of the device (table 18 field 3)",
             GetTableText<tables::kFiscalStorage, tables::kRegistrationNumberField>,
             SetTableText<tables::kFiscalStorage, tables::kRegistrationNumberField>},
    StateKey{"organisation", "the user's name the fiscal documents print (table 18 field 4)",
             GetTableText<tables::kFiscalStorage, tables::kUserField>,
             SetTableText<tables::kFiscalStorage, tables::kUserField>},
    StateKey{"address", "address of settlement (table 18 field 7)",
             GetTableText<tables::kFiscalStorage, tables::kAddressField>,
             SetTableText<tables::kFiscalStorage, tables::kAddressField>},
    StateKey{"place", "place of settlement (table 18 field 8)",
             GetTableText<tables::kFiscalStorage, tables::kPlaceField>,
             SetTableText<tables::kFiscalStorage, tables::kPlaceField>},
    StateKey{"sender-email", "the e-mail address receipts are sent from (table 18 field 9)",
             GetTableText<tables::kFiscalStorage, tables::kSenderEmailField>,
             SetTableText<tables::kFiscalStorage, tables::kSenderEmailField>},
    StateKey{"ofd-name", "the fiscal data operator's name receipts print (table 18 field 10)",
             GetTableText<tables::kFiscalStorage, tables::kOfdNameField>,
             SetTableText<tables::kFiscalStorage, tables::kOfdNameField>},
    StateKey{"ofd-inn", "the operator's taxpayer number (table 18 field 11)",
             GetTableText<tables::kFiscalStorage, tables::kOfdInnField>,
             SetTableText<tables::kFiscalStorage, tables::kOfdInnField>},
    StateKey{"ofd-site", "the operator's site, where a receipt can be checked (table 18 field 12)",
             GetTableText<tables::kFiscalStorage, tables::kOfdSiteField>,
             SetTableText<tables::kFiscalStorage, tables::kOfdSiteField>},
    StateKey{"reg-taxation", "taxation systems of the registration, bit mask (1 = ОСН)",
             PART_NUM(fn, registeredTaxSystems, 63)},
    StateKey{"reg-work-mode", "work modes of the registration, bit mask",
             PART_NUM(fn, registeredWorkModes, 0xFF)},
    StateKey{"osu",
             "operating-mode feature (FF74): 0 not supported, 1 supported, inactive, "
             "2 active",
             PART_NUM(fn, osu, 2)},
    StateKey{"ofd-unsent",
             "documents not sent to the OFD: more adds new ones made now, fewer sends "
             "the oldest",
             GetOfdUnsent, SetOfdUnsent},
    StateKey{"ofd-age",
             "age of the oldest unsent document in seconds (the others keep their "
             "distance to it)",
             GetOfdAge, SetOfdAge},
    StateKey{"ofd-bad-date",
             "1: the storage reports an impossible date for the oldest unsent "
             "document",
             GetOfdBadDate, SetOfdBadDate},
    StateKey{"fd-cut",
             "N: the document reading in progress (or the next) ends after N more pieces, "
             "as if the data ran out; 'off'",
             GetFdCut, SetFdCut},
    StateKey{"marking",
             "outcomes of the next marking checks, in order (valid, valid-online, invalid, "
             "invalid-online, not-checked, d3); then valid; '-' for none",
             GetMarking, SetMarking},
    // Settings tables.
    StateKey{"ffd", "FFD version code in table 17 (2 = 1.05, 3 = 1.1, 4 = 1.2)",
             GetTableNumber<tables::kRegional, tables::kFfdVersionField, 4>,
             SetTableNumber<tables::kRegional, tables::kFfdVersionField, 4>},
    StateKey{"taxation", "default taxation system bits in table 18 (1 = ОСН)",
             GetTableNumber<tables::kFiscalStorage, tables::kTaxationSystemField, 63>,
             SetTableNumber<tables::kFiscalStorage, tables::kTaxationSystemField, 63>},
    StateKey{"vat-rates",
             "table 6 as a firmware has it: all (with 5, 7 and 22 %), no-5-7, no-22 (20 %), old",
             GetTaxRates, SetTaxRates},
    StateKey{"cashier-with-admin-password",
             "N: cashier N gets the system administrator's password (0: such cashiers get "
             "their factory password back)",
             GetAdminPasswordHolder, SetAdminPasswordHolder},
    // Registers.
    StateKey{"cash-register", "'R V' sets money register R (0..252); reads the non-zero ones",
             GetCashRegisters, SetCashRegister},
    StateKey{"oper-register", "'R V' sets operation register R (0..186); reads the non-zero ones",
             GetOperationRegisters, SetOperationRegister},
};

#undef NUM
#undef PART_NUM
#undef PART_TEXT

}  // namespace

std::span<const StateKey> StateKeys() {
  // The span views the static table, so it stays valid for the whole program.
  return kKeys;
}

const StateKey* FindStateKey(std::string_view name) {
  // Linear search with an exact, case-sensitive name match; an unknown name gives nullptr.
  for (const StateKey& k : kKeys) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

}  // namespace tessan::emu
