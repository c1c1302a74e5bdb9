// The fiscal storage's archive: every fiscal document it made, kept as the
// TLV structures the storage signed, and the reading of one of them in
// pieces (FF3A opens a reading, each FF3B hands out the next piece, 03 ends
// it). The emulator holds only the documents it made or was seeded with.
//
// The TLV writer here is the emulator's own (tag and length little-endian
// words, then the value), kept apart from the driver's so that a slip in
// either one shows up in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/Bytes.h"

namespace tessan::emu {

// Fiscal document types as the storage reports them (FF3A).
namespace fdTypes {
inline constexpr uint16_t kRegistration = 1;
inline constexpr uint16_t kShiftOpening = 2;
inline constexpr uint16_t kReceipt = 3;
inline constexpr uint16_t kShiftClosing = 5;
inline constexpr uint16_t kSettlementsReport = 21;  // the report on the state of settlements
inline constexpr uint16_t kCorrection = 31;         // correction receipt
}  // namespace fdTypes

// TLV building blocks.
void PutTlv(Bytes& out, uint16_t tag, const Bytes& value);
Bytes TlvNumber(uint64_t value, int width);  // fixed width, little-endian
Bytes TlvVln(uint64_t value);                // shortest little-endian form
Bytes TlvText(std::string_view utf8);        // code page 866

struct StoredDocument {
  uint16_t type = 0;
  Bytes tlv;  // the document's TLV structures, one after another
};

// One TLV piece at most this long goes into an FF3B answer; a longer
// structure is handed out in several pieces.
inline constexpr size_t kMaxArchiveChunk = 240;

class Archive {
 public:
  std::map<uint32_t, StoredDocument> documents;

  // 0 or, after N pieces, the reading ends early with "no data" although
  // the document goes on (control channel: a storage that stops answering).
  std::optional<int> cutAfterChunks;

  // FF3A: starts reading a document; nullptr when there is none.
  const StoredDocument* Open(uint32_t number);
  // FF3B: the next piece, nullopt when the reading is over (or was cut).
  std::optional<Bytes> NextChunk();
  // 03: ends a reading.
  void Abort() { reading_.reset(); }
  bool IsReading() const { return reading_.has_value(); }

 private:
  struct Cursor {
    uint32_t number = 0;
    size_t offset = 0;
    size_t tlvEnd = 0;  // end of the structure the offset is in
  };
  std::optional<Cursor> reading_;
};

}  // namespace tessan::emu
