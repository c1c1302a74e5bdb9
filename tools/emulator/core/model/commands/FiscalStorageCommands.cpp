// The fiscal storage (FN) commands: prefix byte FF, then the sub-command.
// Dates and times here use the storage's order: year - 2000, month, day,
// hours, minutes.
#include <algorithm>

#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

// What the storage reports when its record of a date is damaged: no such
// month, day, hour or minute.
const Bytes kImpossibleFnDateTime{0x00, 13, 32, 25, 60};

}  // namespace

// FF01: life phase, open document, document data, shift state, warnings,
// date-time, storage number (16 characters), last fiscal document number.
void GetFnStatus(CommandCall& c) {
  const FiscalStorage& fn = c.state.fn;
  c.data = {fn.phase, fn.openDocument, fn.documentData,
            static_cast<uint8_t>(c.state.shift.open ? 1 : 0), fn.warnings};
  PutFnDateTime(c.data, c.now);
  PutFixed(c.data, fn.number, 16, ' ');
  PutLE(c.data, fn.lastFdNumber, 4);
}

// FF02: the storage number, 16 characters.
void GetFnNumber(CommandCall& c) {
  PutFixed(c.data, c.state.fn.number, 16, ' ');
}

// FF03: expiry date (year - 2000, month, day), registrations left and done.
void GetFnExpiry(CommandCall& c) {
  const FiscalStorage& fn = c.state.fn;
  c.data = {fn.expiryYear, fn.expiryMonth, fn.expiryDay, fn.registrationsLeft,
            fn.registrationsDone};
}

// FF08: cancels the storage's open document.
void CancelFnDocument(CommandCall& c) {
  if (const uint8_t err = c.state.CancelStorageDocument()) c.Fail(err);
}

// FF09: the registration: date-time (5), taxpayer number (12), registration
// number of the device (20), taxation systems, work modes, re-registration
// reasons (double word), fiscal document number and fiscal sign.
void GetRegistrationInfo(CommandCall& c) {
  const FiscalStorage& fn = c.state.fn;
  const SettingsTables& t = c.state.tables;
  PutFnDateTime(c.data, fn.registrationTime);
  PutFixed(c.data, t.Text(tables::kFiscalStorage, 1, tables::kTaxpayerNumberField), 12, ' ');
  PutFixed(c.data, t.Text(tables::kFiscalStorage, 1, tables::kRegistrationNumberField), 20, ' ');
  c.data.push_back(fn.registeredTaxSystems);
  c.data.push_back(fn.registeredWorkModes);
  PutLE(c.data, fn.registrationReasons, 4);
  PutLE(c.data, fn.registrationFdNumber, 4);
  PutLE(c.data, fn.SignOf(fn.registrationFdNumber), 4);
}

// FF39: the exchange with the OFD: status bits (bit 1: a message waits),
// reading started (byte), unsent documents (word), number of the first
// unsent document (double word), its date-time (5 bytes; zeros when none).
void GetOfdStatus(CommandCall& c) {
  const OfdQueue& ofd = c.state.fn.ofd;
  const bool waiting = !ofd.unsent.empty();
  c.data.push_back(waiting ? 0x02 : 0x00);
  c.data.push_back(0);
  PutLE(c.data, std::min<size_t>(ofd.unsent.size(), 0xFFFF), 2);
  PutLE(c.data, waiting ? ofd.unsent.front().number : 0, 4);
  if (!waiting) {
    PutLE(c.data, 0, 5);
  } else if (ofd.badDate) {
    c.data.insert(c.data.end(), kImpossibleFnDateTime.begin(), kImpossibleFnDateTime.end());
  } else {
    PutFnDateTime(c.data, ofd.unsent.front().time);
  }
}

// FF74: the storage's execution: byte 1 its support of the operating-mode
// feature (0 none, 1 supported but not active, 2 active).
void GetOsuSupport(CommandCall& c) {
  c.data.push_back(c.state.fn.osu);
}

}  // namespace tessan::emu
