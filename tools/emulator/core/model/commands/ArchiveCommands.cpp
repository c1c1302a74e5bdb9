// Reading a fiscal document from the storage's archive as TLV: FF3A names
// the document and announces its type and length, each FF3B hands out the
// next piece (one TLV structure, split when longer than a piece may be),
// and the read past the end fails with 0x08. 03 ends a reading early.
#include "core/model/commands/Command.h"

namespace tessan::emu {

// 03: ends the data reading in progress (none is fine too); no answer data.
void AbortDataReceiving(CommandCall& c) {
  c.state.fn.archive.Abort();
}

// FF3A: document number (double word) -> document type (word), data length (word).
void QueryFdAsTlv(CommandCall& c) {
  const uint32_t number = c.params.U32();
  if (c.BadFormat()) return;
  const StoredDocument* doc = c.state.fn.archive.Open(number);
  if (doc == nullptr) return c.Fail(errors::kNoArchiveData);
  PutLE(c.data, doc->type, 2);
  PutLE(c.data, doc->tlv.size(), 2);
}

// FF3B: -> the next piece of the document from byte 1 on.
void ReadFdAsTlv(CommandCall& c) {
  auto chunk = c.state.fn.archive.NextChunk();
  if (!chunk) return c.Fail(errors::kNoArchiveData);
  c.data = std::move(*chunk);
}

}  // namespace tessan::emu

namespace tessan::emu {
namespace {

uint64_t LittleEndian(const Bytes& value) {
  uint64_t v = 0;
  for (size_t i = 0; i < value.size() && i < 8; ++i)
    v |= static_cast<uint64_t>(value[i]) << (8 * i);
  return v;
}

uint64_t NumberTag(const Bytes& tlv, uint16_t tag) {
  const std::optional<Bytes> value = FindTlv(tlv, tag);
  return value ? LittleEndian(*value) : 0;
}

}  // namespace

// FF0A: document number (double word) -> document type (byte), OFD
// acknowledgement (byte: 1 the operator received it), date-time (5: year -
// 2000, month, day, hours, minutes), number (4), fiscal sign (4), then by
// type: receipts and correction receipts the calculation sign (byte) and
// the total (5); shift reports the shift number (word).
void FindFiscalDocument(CommandCall& c) {
  const uint32_t number = c.params.U32();
  if (c.BadFormat()) return;
  const FiscalStorage& fn = c.state.fn;
  auto it = fn.archive.documents.find(number);
  if (it == fn.archive.documents.end()) return c.Fail(errors::kNoArchiveData);
  const StoredDocument& doc = it->second;
  bool unsent = false;
  for (const UnsentDocument& d : fn.ofd.unsent)
    unsent = unsent || d.number == number;
  c.data.push_back(static_cast<uint8_t>(doc.type));
  c.data.push_back(unsent ? 0 : 1);
  PutFnDateTime(c.data, FromUnixSeconds(static_cast<int64_t>(NumberTag(doc.tlv, 1012))));
  PutLE(c.data, number, 4);
  PutLE(c.data, fn.SignOf(number), 4);
  switch (doc.type) {
    case fdTypes::kReceipt:
    case fdTypes::kCorrection:
      c.data.push_back(static_cast<uint8_t>(NumberTag(doc.tlv, 1054)));
      PutLE(c.data, NumberTag(doc.tlv, 1020), 5);
      break;
    case fdTypes::kShiftOpening:
    case fdTypes::kShiftClosing:
      PutLE(c.data, NumberTag(doc.tlv, 1038), 2);
      break;
    default:
      break;
  }
}

}  // namespace tessan::emu
