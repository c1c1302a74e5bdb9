// Reading a fiscal document from the storage's archive as TLV: FF3A names
// the document and announces its type and length, each FF3B hands out the
// next piece (one TLV structure, split when longer than a piece may be),
// and the read past the end fails with 0x08. 03 ends a reading early.
#include "core/commands/Command.h"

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
