// The printer's journal: every fiscal document the emulated storage made,
// with what the printer knew of it (positions, payments, totals, the
// attributes it was sent), so that tests and the control channel can see
// what was fiscalised without decoding the archive. One line of text per
// document, in a stable form (JournalLine) that the docs describe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "core/model/state/Receipt.h"

namespace tessan::emu {

struct JournalEntry {
  uint32_t number = 0;  // fiscal document number
  uint16_t type = 0;    // fdTypes
  TDateTime time = 0;
  uint32_t sign = 0;   // fiscal sign
  uint16_t shift = 0;  // the shift it belongs to

  // Receipts and correction receipts.
  uint16_t receiptNumber = 0;             // in the shift
  uint8_t operation = 0;                  // calculation sign, 1..4
  std::optional<uint8_t> correctionType;  // tag 1173 of a correction receipt
  std::vector<Position> positions;        // none for the older correction receipt
  ClosedFigures figures;                  // totals, payments by type index, VAT by tax byte
  std::vector<uint16_t> tags;             // attributes of the document as a whole

  // Shift closing: receipts in the shift it closed.
  uint16_t receiptsInShift = 0;
};

// "102 receipt 2026-12-05T12:00 fp=... shift=6 n=1 op=1 ..." (docs/emulator.md).
std::string JournalLine(const JournalEntry& entry);

// Kopecks with two decimals and a point: "150.00".
std::string MoneyText(uint64_t kopecks);
// Millionths of a unit with three decimals, or six when finer: "2.000".
std::string QuantityText(uint64_t millionths);
// The journal's name of a document type: registration, shift-open, receipt,
// correction, shift-close; "type-N" for others.
const char* JournalKind(uint16_t type);

}  // namespace tessan::emu
