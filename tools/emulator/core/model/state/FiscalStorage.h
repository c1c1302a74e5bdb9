// The fiscal storage (FN): its life phase and open document, its numbers
// and expiry, the registration it was fiscalised with, its archive of
// fiscal documents and the queue of documents not yet sent to the OFD.
// Every fiscal document the emulated printer makes goes through Issue(), so
// the last document number, the archive, the OFD queue and the journal stay
// in step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "core/model/state/Archive.h"
#include "core/model/state/Journal.h"
#include "core/model/state/Ofd.h"

namespace tessan::emu {

// The storage's open document (FF01 byte 2).
namespace fnDocuments {
inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kShiftOpening = 0x02;
inline constexpr uint8_t kReceipt = 0x04;
inline constexpr uint8_t kShiftClosing = 0x08;
inline constexpr uint8_t kCorrection = 0x14;  // correction receipt (FF35)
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

  // Attributes (FF0C) of the open document, whole TLV structures, and
  // their tags; the next document issued takes them.
  Bytes attributes;
  std::vector<uint16_t> attributeTags;

  Archive archive;
  OfdQueue ofd;
  // The documents made since the factory state, oldest first (the seeded
  // ones of the archive are not in it).
  std::vector<JournalEntry> journal;

  // Seeds the archive with the registration report and one sale receipt.
  FiscalStorage();

  // Makes the next fiscal document: its number, its archive entry (the
  // given structures plus number, time, storage number and fiscal sign),
  // its place in the OFD queue and its journal entry (the given one with
  // number, type, time, sign and the attribute tags filled in). The open
  // document's attributes go into it, and the storage has no open document
  // after it. Returns the journal entry.
  const JournalEntry& Issue(uint16_t type, TDateTime time, Bytes body, JournalEntry entry = {});

  void AddAttribute(uint16_t tag, const Bytes& tlv);
  // FF08 and a voided receipt: the open document and its attributes go.
  void CancelDocument();

  // The fiscal sign of a kept document (0 when the archive lacks it).
  uint32_t SignOf(uint32_t documentNumber) const;
  // The sign the storage gives a document: a fixed function of its data,
  // so that the same document always gets the same sign.
  static uint32_t FiscalSign(const Bytes& documentData);
};

}  // namespace tessan::emu
