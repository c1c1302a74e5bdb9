/*
 * Defines the named printer-state keys of the control channel, each with help text and a getter
 * and setter that turn one piece of PrinterState into text and back. A setter returns an empty
 * string on success and an error message otherwise, and it leaves the state untouched on a bad
 * value. Plain numeric fields use templates bound to a member pointer and an upper bound. Flags,
 * table fields, mode, paper, shift, text and clock have their own pairs. StateKeys hands out the
 * whole list in order, and FindStateKey finds one key by name.
 */
#include "core/StateKeys.h"

#include <array>
#include <optional>

#include "fpCommon/base/Text.h"

namespace tessan::emu {
namespace {

using S = PrinterState;

// Accepts only what ParseInt64 reads as an integer from 0 up to max, so with max 255 both "-1" and
// "300" give nullopt.
std::optional<uint64_t> Unsigned(std::string_view text, uint64_t max) {
  auto v = ParseInt64(text);
  if (!v || *v < 0 || static_cast<uint64_t>(*v) > max) return std::nullopt;
  return static_cast<uint64_t>(*v);
}

// The %llu conversion needs the unsigned long long cast to match on every platform.
std::string Dec(uint64_t v) {
  return Format("%llu", static_cast<unsigned long long>(v));
}

// Setters of plain numeric fields, generated per field.
template <typename T, T S::*Field, uint64_t Max>
std::string SetNumber(PrinterModel& m, std::string_view value) {
  // The bound is checked before the cast to T, and each bound in the table fits its field's type,
  // so nothing is truncated: "operator" takes 30 but rejects 31.
  auto v = Unsigned(value, Max);
  if (!v) return Format("a number 0..%llu is expected", static_cast<unsigned long long>(Max));
  m.State().*Field = static_cast<T>(*v);
  return {};
}

// Widening to uint64_t makes uint8_t fields print as numbers rather than characters.
template <typename T, T S::*Field>
std::string GetNumber(const PrinterModel& m) {
  return Dec(m.State().*Field);
}

template <uint16_t Bit>
std::string GetFlag(const PrinterModel& m) {
  return (m.State().flags & Bit) ? "1" : "0";
}

template <uint16_t Bit>
std::string SetFlag(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "0 or 1 is expected";
  // Only the one bit changes, so setting "drawer" to 1 sets bit 11 and leaves the cover and paper
  // bits as they were.
  if (*v) {
    m.State().flags |= Bit;
  } else {
    m.State().flags &= static_cast<uint16_t>(~Bit);
  }
  return {};
}

template <uint8_t Table, uint8_t Field, uint64_t Max>
std::string GetTableNumber(const PrinterModel& m) {
  // Settings tables are read and written at row 1.
  return Dec(m.State().tables.Number(Table, 1, Field));
}

template <uint8_t Table, uint8_t Field, uint64_t Max>
std::string SetTableNumber(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, Max);
  if (!v) return Format("a number 0..%llu is expected", static_cast<unsigned long long>(Max));
  m.State().tables.SetNumber(Table, 1, Field, *v);
  return {};
}

std::string GetMode(const PrinterModel& m) {
  return Dec(m.State().mode);
}
std::string SetMode(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 0xFF);
  if (!v) return "a mode byte 0..255 is expected (low four bits mode, high four bits its state)";
  // Goes through PrinterState::SetMode, so modes 2, 3 and 4 also move the shift flag.
  m.State().SetMode(static_cast<uint8_t>(*v));
  return {};
}

std::string GetPaper(const PrinterModel& m) {
  return m.State().PaperPresent() ? "1" : "0";
}
std::string SetPaper(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "1 (paper loaded) or 0 (paper out) is expected";
  // Calls SetPaper instead of flipping the sensor bit directly.
  m.State().SetPaper(*v != 0);
  return {};
}

std::string GetShiftOpen(const PrinterModel& m) {
  return m.State().shiftOpen ? "1" : "0";
}
std::string SetShiftOpen(PrinterModel& m, std::string_view value) {
  auto v = Unsigned(value, 1);
  if (!v) return "0 or 1 is expected";
  S& s = m.State();
  s.shiftOpen = *v != 0;
  // The mode byte is rewritten only when it already names a shift state, and the rewrite drops its
  // high nibble: 0x13 becomes 2 or 4. In mode 8 only the flag changes.
  if (s.ModeNumber() == modes::kShiftOpen || s.ModeNumber() == modes::kShiftOpen24h ||
      s.ModeNumber() == modes::kShiftClosed) {
    s.mode = s.shiftOpen ? modes::kShiftOpen : modes::kShiftClosed;
  }
  return {};
}

std::string GetName(const PrinterModel& m) {
  return m.State().name;
}
std::string SetName(PrinterModel& m, std::string_view value) {
  // The limit counts bytes, so a UTF-8 name of Cyrillic letters holds at most 50 of them.
  if (value.empty() || value.size() > 100) return "a name of 1..100 bytes is expected";
  m.State().name = std::string(value);
  return {};
}

std::string GetFnNumber(const PrinterModel& m) {
  return m.State().fnNumber;
}
std::string SetFnNumber(PrinterModel& m, std::string_view value) {
  // Shorter values are accepted, and the storage answers pad them with spaces to 16 characters.
  if (value.empty() || value.size() > 16) return "1..16 characters are expected";
  m.State().fnNumber = std::string(value);
  return {};
}

std::string GetClock(const PrinterModel& m) {
  return FormatDateTime("yyyy-mm-ddThh:nn:ss", m.DeviceTime());
}
std::string SetClock(PrinterModel& m, std::string_view value) {
  // A zero offset makes the printer's time equal the host's.
  if (value == "host") {
    m.State().clockOffsetDays = 0.0;
    return {};
  }
  std::string error;
  auto t = ParseXmlDateTime(value, error);
  if (!t) return "yyyy-mm-ddThh:nn:ss or 'host' is expected";
  // Adds the gap between the requested time and the current device time to the offset, so the
  // clock jumps and then runs at the host's pace: device 45658.5 and a request for 45659.0 grow
  // the offset by 0.5 day.
  m.State().clockOffsetDays += *t - m.DeviceTime();
  return {};
}

// Expands to the getter and the setter for the field's declared type, filling both function slots
// of a StateKey.
#define NUM(field, max) \
  GetNumber<decltype(S::field), &S::field>, SetNumber<decltype(S::field), &S::field, max>

// The keys are listed, and so shown as help, in the order written here.
constexpr std::array kKeys{
    StateKey{"mode",
             "mode byte: low four bits the mode (2 shift open, 3 open over 24 h, "
             "4 closed, 8 document open...), high four bits its state",
             GetMode, SetMode},
    StateKey{"submode",
             "submode: 0 idle, 1 passive / 2 active lack of paper, "
             "3 after an active lack (B0 continues), 4 and 5 printing",
             NUM(submode, 0xFF)},
    StateKey{"flags", "printer flags word (bits: 1 roll, 7 paper sensor, 10 cover, 11 drawer)",
             NUM(flags, 0xFFFF)},
    StateKey{"paper", "1 paper loaded, 0 paper out", GetPaper, SetPaper},
    StateKey{"drawer", "1 drawer open, 0 closed", GetFlag<flags::kDrawerOpen>,
             SetFlag<flags::kDrawerOpen>},
    StateKey{"cover", "1 cover open, 0 closed", GetFlag<flags::kCoverOpen>,
             SetFlag<flags::kCoverOpen>},
    StateKey{"shift-open", "1 shift open, 0 closed (keeps modes 2/3/4 in step)", GetShiftOpen,
             SetShiftOpen},
    StateKey{"shift-number", "number of the open shift, or of the last closed one",
             NUM(shiftNumber, 0xFFFF)},
    StateKey{"receipt-number", "receipt number in the shift", NUM(receiptInShift, 0xFFFF)},
    StateKey{"doc-number", "through number of the current document", NUM(documentNumber, 0xFFFF)},
    StateKey{"operator", "operator number the state answers report", NUM(operatorNumber, 30)},
    StateKey{"serial", "printer serial number", NUM(serialNumber, 0xFFFFFFFF)},
    StateKey{"type", "device type (FC answer)", NUM(deviceType, 0xFF)},
    StateKey{"subtype", "device subtype", NUM(deviceSubtype, 0xFF)},
    StateKey{"protocol-version", "protocol version", NUM(protocolVersion, 0xFF)},
    StateKey{"protocol-subversion", "protocol subversion", NUM(protocolSubversion, 0xFF)},
    StateKey{"model", "model code (0xFA ШТРИХ-М-01Ф, 0xFC ШТРИХ-ЛАЙТ-01Ф, 0x33 ШТРИХ-МИНИ-02Ф...)",
             NUM(model, 0xFF)},
    StateKey{"language", "language code (0 Russian)", NUM(language, 0xFF)},
    StateKey{"name", "device name (UTF-8; sent in code page 1251)", GetName, SetName},
    StateKey{"fn-phase", "fiscal storage life phase bits", NUM(fnPhase, 0xFF)},
    StateKey{"fn-document", "open fiscal storage document (0 none)", NUM(fnDocument, 0xFF)},
    StateKey{"fn-warnings", "fiscal storage warning flags", NUM(fnWarnings, 0xFF)},
    StateKey{"fn-number", "fiscal storage number (16 characters)", GetFnNumber, SetFnNumber},
    StateKey{"fd-number", "number of the last fiscal document", NUM(lastFdNumber, 0xFFFFFFFF)},
    StateKey{"ffd", "FFD version code in table 17 (2 = 1.05, 3 = 1.1, 4 = 1.2)",
             GetTableNumber<tables::kRegional, tables::kFfdVersionField, 4>,
             SetTableNumber<tables::kRegional, tables::kFfdVersionField, 4>},
    StateKey{"taxation", "default taxation system bits in table 18 (1 = ОСН)",
             GetTableNumber<tables::kFiscalStorage, tables::kTaxationSystemField, 63>,
             SetTableNumber<tables::kFiscalStorage, tables::kTaxationSystemField, 63>},
    StateKey{"clock", "printer clock, yyyy-mm-ddThh:nn:ss, or 'host' for the host's time", GetClock,
             SetClock},
};

#undef NUM

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const StateKey> StateKeys() {
  return kKeys;
}

// Scans linearly for an exact, case-sensitive name, returns the first match, and returns nullptr
// for an unknown name.
const StateKey* FindStateKey(std::string_view name) {
  for (const StateKey& k : kKeys) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

}  // namespace tessan::emu
