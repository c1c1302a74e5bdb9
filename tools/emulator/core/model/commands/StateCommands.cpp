// The state queries and the device identity.
#include "base/Encoding.h"
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

void PutDate(Bytes& out, const DateTimeParts& p) {
  out.push_back(static_cast<uint8_t>(p.day));
  out.push_back(static_cast<uint8_t>(p.month));
  out.push_back(static_cast<uint8_t>(p.year - 2000));
}

void PutTime(Bytes& out, const DateTimeParts& p) {
  out.push_back(static_cast<uint8_t>(p.hour));
  out.push_back(static_cast<uint8_t>(p.minute));
  out.push_back(static_cast<uint8_t>(p.second));
}

}  // namespace

// 10: operator, flags, mode, submode, then the small status bytes of the
// printer's supply and storage (all reporting "well").
void GetShortState(CommandCall& c) {
  const PrinterState& s = c.state;
  const uint16_t operations = s.document.operations;
  c.data.push_back(s.operatorNumber);                         // 1
  PutLE(c.data, s.mechanism.flags, 2);                        // 2-3
  c.data.push_back(s.mode);                                   // 4
  c.data.push_back(s.mechanism.submode);                      // 5
  c.data.push_back(static_cast<uint8_t>(operations & 0xFF));  // 6 operations in the receipt, low
  c.data.push_back(0x9C);                                     // 7 battery voltage
  c.data.push_back(0xC8);                                     // 8 supply voltage
  c.data.push_back(0);                                        // 9 fiscal memory error
  c.data.push_back(0);                                        // 10 journal error
  c.data.push_back(static_cast<uint8_t>(operations >> 8));    // 11 operations, high byte
  PutLE(c.data, 0, 4);  // 12-15 reserved / key and print status: all well
}

// 11: the long state answer. Byte positions count from the error byte (0).
void GetState(CommandCall& c) {
  const PrinterState& s = c.state;
  const Identity& id = s.identity;
  Bytes& d = c.data;
  d.push_back(s.operatorNumber);            // 1
  PutFixed(d, id.firmwareVersion, 2, '0');  // 2-3
  PutLE(d, id.firmwareBuild, 2);            // 4-5
  d.push_back(id.firmwareDay);              // 6-8
  d.push_back(id.firmwareMonth);
  d.push_back(id.firmwareYear);
  d.push_back(id.numberInHall);      // 9
  PutLE(d, s.document.number, 2);    // 10-11
  PutLE(d, s.mechanism.flags, 2);    // 12-13
  d.push_back(s.mode);               // 14
  d.push_back(s.mechanism.submode);  // 15
  d.push_back(1);                    // 16 port
  PutLE(d, 0, 2);                    // 17-18 fiscal memory firmware
  PutLE(d, 0, 2);                    // 19-20 its build
  PutLE(d, 0, 3);                    // 21-23 its date
  const DateTimeParts now = DecodeDateTime(c.now);
  PutDate(d, now);               // 24-26
  PutTime(d, now);               // 27-29
  d.push_back(0);                // 30 fiscal memory flags
  PutLE(d, id.serialNumber, 4);  // 31-34
  const uint16_t lastClosed =
      s.shift.open && s.shift.number > 0 ? s.shift.number - 1 : s.shift.number;
  PutLE(d, lastClosed, 2);  // 35-36 last closed shift
  PutLE(d, 0, 2);           // 37-38 free fiscal memory records
  d.push_back(1);           // 39 registrations
  d.push_back(0);           // 40 registrations left
  PutLE(d, 0, 6);           // 41-46 taxpayer number (in FN)
  d.push_back(0);           // 47 fiscal memory flags, high
  d.push_back(0);           // 48 fiscal memory mode
  PutLE(d, 0, 2);           // 49-50 serial number, high word
}

// FC: type, subtype, protocol version and subversion, model, language, name.
void GetDeviceType(CommandCall& c) {
  const Identity& id = c.state.identity;
  c.data = {id.deviceType,         id.deviceSubtype, id.protocolVersion,
            id.protocolSubversion, id.model,         id.language};
  const std::string name = Utf8ToCp1251(id.name);
  c.data.insert(c.data.end(), name.begin(), name.end());
}

}  // namespace tessan::emu
