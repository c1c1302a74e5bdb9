// The fiscal storage (FN): its life phase and open document, its numbers
// and expiry, the registration it was fiscalised with, its archive of
// fiscal documents and the queue of documents not yet sent to the OFD.
// Every fiscal document the emulated printer makes goes through Issue(), so
// the last document number, the archive and the OFD queue stay in step.
#pragma once

#include <cstdint>
#include <string>

#include "core/state/Archive.h"
#include "core/state/Ofd.h"
#include "fpCommon/base/DateTime.h"

namespace tessan::emu {

// The storage's open document (FF01 byte 2).
namespace fnDocuments {
inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kShiftOpening = 0x02;
inline constexpr uint8_t kReceipt = 0x04;
inline constexpr uint8_t kShiftClosing = 0x08;
}  // namespace fnDocuments

// Whether the storage supports the operating-mode feature (ОСУ).
namespace osu {
inline constexpr uint8_t kNotSupported = 0;
inline constexpr uint8_t kInactive = 1;  // supported, not chosen at registration
inline constexpr uint8_t kActive = 2;
}  // namespace osu

struct FiscalStorage {
  uint8_t phase = 0x03;  // set up, fiscal mode open
  uint8_t openDocument = fnDocuments::kNone;
  uint8_t documentData = 0;                 // data of the open document received
  uint8_t warnings = 0;                     // bits 0..2: replace soon, resource low, memory full
  std::string number = "9999078900012345";  // 16 characters
  uint32_t lastFdNumber = 100;
  uint8_t expiryYear = 27, expiryMonth = 6, expiryDay = 30;  // year - 2000
  uint8_t registrationsLeft = 29;
  uint8_t registrationsDone = 1;

  // The registration (FF09). The taxpayer and registration numbers live in
  // table 18, where the printer keeps them.
  TDateTime registrationTime = 45658.5;  // 2025-01-01 12:00
  uint8_t registeredTaxSystems = 0x01;   // bit mask, bit 0 = ОСН
  uint8_t registeredWorkModes = 0;
  uint32_t registrationReasons = 0;
  uint32_t registrationFdNumber = 1;
  uint8_t osu = osu::kNotSupported;

  Archive archive;
  OfdQueue ofd;

  // Seeds the archive with the registration report and one sale receipt.
  FiscalStorage();

  // Makes the next fiscal document: its number, its archive entry (the
  // given structures plus number, time, storage number and fiscal sign)
  // and its place in the OFD queue. Returns the number.
  uint32_t Issue(uint16_t type, TDateTime time, Bytes body);

  static uint32_t FiscalSign(uint32_t documentNumber);
};

}  // namespace tessan::emu
