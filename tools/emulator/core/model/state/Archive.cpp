/*
 * Builds the emulator's TLV values and reads a stored document back piece by piece. Open puts a
 * cursor at the document's start. Each NextChunk call reads the header of the structure at the
 * cursor, notes where that structure ends, and returns at most kMaxArchiveChunk bytes of it, so
 * one piece never spans two structures.
 */
#include "core/model/state/Archive.h"

#include <algorithm>

#include "base/Encoding.h"

namespace tessan::emu {

void PutTlv(Bytes& out, uint16_t tag, const Bytes& value) {
  PutLE(out, tag, 2);
  PutLE(out, value.size(), 2);
  out.insert(out.end(), value.begin(), value.end());
}

Bytes TlvNumber(uint64_t value, int width) {
  Bytes b;
  PutLE(b, value, width);
  return b;
}

// Gives the shortest little-endian form, but always at least one byte: 0 gives {0x00}, and 15000
// (0x3A98) gives {0x98, 0x3A}.
Bytes TlvVln(uint64_t value) {
  Bytes b;
  do {
    b.push_back(static_cast<uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  return b;
}

Bytes TlvText(std::string_view utf8) {
  return ToBytes(Utf8ToCp866(utf8));
}

const StoredDocument* Archive::Open(uint32_t number) {
  // An Open that finds no document still drops any reading already in progress.
  reading_.reset();
  auto it = documents.find(number);
  if (it == documents.end()) return nullptr;
  reading_ = Cursor{number, 0, 0};
  return &it->second;
}

std::optional<Bytes> Archive::NextChunk() {
  if (!reading_) return std::nullopt;
  auto it = documents.find(reading_->number);
  if (it == documents.end() || reading_->offset >= it->second.tlv.size() ||
      (cutAfterChunks && *cutAfterChunks <= 0)) {
    // Running out of data or reaching the cut clears both the cursor and the cut, so a later
    // reading is only cut if cutAfterChunks is set again.
    reading_.reset();
    cutAfterChunks.reset();
    return std::nullopt;
  }
  const Bytes& data = it->second.tlv;
  Cursor& r = *reading_;
  if (r.offset >= r.tlvEnd) {
    // At the start of a structure: it goes out whole when it fits.
    size_t end = data.size();
    if (data.size() - r.offset >= 4) {
      // The length word sits little-endian in header bytes 2..3. A tail shorter than 4 bytes keeps
      // end at the data's end and goes out as it is.
      const size_t length = data[r.offset + 2] | (data[r.offset + 3] << 8);
      end = std::min(data.size(), r.offset + 4 + length);
    }
    r.tlvEnd = end;
  }
  // A structure of 4 + 500 bytes goes out as pieces of 240, 240 and 24 bytes.
  const size_t end = std::min(r.tlvEnd, r.offset + kMaxArchiveChunk);
  Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(r.offset),
              data.begin() + static_cast<std::ptrdiff_t>(end));
  r.offset = end;
  if (cutAfterChunks) --*cutAfterChunks;
  return chunk;
}

}  // namespace tessan::emu
