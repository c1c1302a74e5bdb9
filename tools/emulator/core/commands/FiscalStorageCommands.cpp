// The fiscal storage (FN) commands: prefix byte FF, then the sub-command.
// Dates and times here use the storage's order: year - 2000, month, day,
// hours, minutes.
#include "core/commands/Command.h"

namespace tessan::emu {
namespace {

void PutFnDateTime(Bytes& out, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  out.push_back(static_cast<uint8_t>(p.year - 2000));
  out.push_back(static_cast<uint8_t>(p.month));
  out.push_back(static_cast<uint8_t>(p.day));
  out.push_back(static_cast<uint8_t>(p.hour));
  out.push_back(static_cast<uint8_t>(p.minute));
}

}  // namespace

// FF01: life phase, open document, document data, shift state, warnings,
// date-time, storage number (16 characters), last fiscal document number.
void GetFnStatus(CommandCall& c) {
  const PrinterState& s = c.state;
  c.data = {s.fnPhase, s.fnDocument, s.fnDocumentData, static_cast<uint8_t>(s.shiftOpen ? 1 : 0),
            s.fnWarnings};
  PutFnDateTime(c.data, c.now);
  PutFixed(c.data, s.fnNumber, 16, ' ');
  PutLE(c.data, s.lastFdNumber, 4);
}

// FF02: the storage number, 16 characters.
void GetFnNumber(CommandCall& c) {
  PutFixed(c.data, c.state.fnNumber, 16, ' ');
}

// FF03: expiry date (year - 2000, month, day), registrations left and done.
void GetFnExpiry(CommandCall& c) {
  const PrinterState& s = c.state;
  c.data = {s.fnExpiryYear, s.fnExpiryMonth, s.fnExpiryDay, 29, 1};
}

// FF08: cancels the storage's open document.
void CancelFnDocument(CommandCall& c) {
  PrinterState& s = c.state;
  if (s.fnDocument == 0) return c.Fail(errors::kFnState);
  s.fnDocument = 0;
  s.fnDocumentData = 0;
}

// FF09: the registration: date-time (5), taxpayer number (12), registration
// number of the device (20), taxation systems, work modes, re-registration
// reasons (double word), fiscal document number and fiscal sign.
void GetRegistrationInfo(CommandCall& c) {
  const PrinterState& s = c.state;
  const SettingsTables& t = s.tables;
  PutFnDateTime(c.data, s.registrationTime);
  PutFixed(c.data, t.Text(tables::kFiscalStorage, 1, 2), 12, ' ');
  PutFixed(c.data, t.Text(tables::kFiscalStorage, 1, 3), 20, ' ');
  c.data.push_back(
      static_cast<uint8_t>(t.Number(tables::kFiscalStorage, 1, tables::kTaxationSystemField)));
  c.data.push_back(s.registrationWorkMode);
  PutLE(c.data, s.registrationReasons, 4);
  PutLE(c.data, s.registrationFdNumber, 4);
  PutLE(c.data, s.registrationFiscalSign, 4);
}

// FF40: shift open (byte), shift number (word), receipt number in the shift (word).
void GetShiftStatus(CommandCall& c) {
  const PrinterState& s = c.state;
  c.data.push_back(s.shiftOpen ? 1 : 0);
  PutLE(c.data, s.shiftNumber, 2);
  PutLE(c.data, s.receiptInShift, 2);
}

}  // namespace tessan::emu
