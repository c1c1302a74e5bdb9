// Builds TTLVtag trees from arbitrary RawTLVAttributes XML and encodes them:
// every tag's value conversions, shallow and deep encodings, whole TLVs and
// searches. Only the documented exceptions may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "base/Errors.h"
#include "fpCommon/fiscal/TlvPack.h"
#include "fpCommon/fiscal/TlvTag.h"

namespace {

using namespace tessan;

template <class F>
void Guarded(F&& call) {
  try {
    call();
  } catch (const TException&) {
    // Invalid values and overlimits are reported by exceptions; packing
    // failures are TAssertion, a TException too.
  }
}

void Walk(const TTLVtagPtr& tag, int depth) {
  Guarded([&] { tag->AsUInt(); });
  Guarded([&] { tag->AsDateTime(); });
  Guarded([&] { tag->AsBinary(); });
  Guarded([&] { tag->Encode(false); });
  Guarded([&] { tag->EncodeTLV(true); });
  for (size_t i = 0; i < tag->ChildCount(); ++i)
    Walk(tag->Child(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  // The first element stands for the RawTLVAttributes element, whatever its name.
  Guarded([&] {
    const TTLVtagPtr root = BuildTLVTree(1059, doc.document_element());
    Walk(root, 0);
    for (const uint32_t tag : {1059u, 1223u, 1016u, 1226u, 0u}) {
      const TTLVtagPtr found = root->Find(tag, true, "x");
      Guarded([&] { root->Find(tag); });
      Guarded([&] { found->EncodeTLV(); });
    }
  });
  // The single-value packers with integers taken from the input.
  int64_t value = 0;
  for (size_t i = 0; i < size && i < 8; ++i)
    value = value << 8 | data[i];
  Guarded([&] { PackByte(value); });
  Guarded([&] { PackUInt16(value); });
  Guarded([&] { PackUInt32(value); });
  Guarded([&] { PackUInt64(value); });
  Guarded([&] { PackUnixTime(static_cast<double>(value) / 1e6); });
  Guarded([&] { PackTLV(value, std::string(reinterpret_cast<const char*>(data), size)); });
  return 0;
}
