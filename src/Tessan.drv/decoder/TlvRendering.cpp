/*
 * Renders sequences of fiscal TLVs. List walks the bytes, reading a 16-bit little-endian tag and
 * length, names the tag through FindTagInfo and hands the value to Value. Value picks the
 * rendering by the catalogued type of the tag and appends a named meaning from ValueName.
 * Structures recurse into List with a greater depth. Data cut short stop the walk with a remark
 * after what was read.
 */
#include "Tessan.drv/decoder/TlvRendering.h"

#include <algorithm>

#include "Tessan.drv/decoder/NameTables.h"
#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/fiscal/TagCatalogue.h"
#include "fpCommon/fiscal/TagValueTexts.h"

namespace tessan {
namespace {

// Tags whose values have a named meaning, with the text of a value (empty
// when the value has none).
std::string ValueName(uint16_t tag, uint64_t value) {
  // Clearing the top bit keeps the number non-negative for the signed text lookups; the bit-set
  // cases below get the unmasked value.
  const auto v = static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFF);
  switch (tag) {
    case 1209:
      return FfdVersionText(v);
    case 2004:
      return MarkingCheckResultText(v);
    case 2106:
      return GoodsCheckResultText(v);
    case 2105:
      return RequestProcessingCodeText(v);
    case 2109:
      return GoodsStatusAnswerText(v);
    case 2108:
      return QuantityMeasureText(v);
    case 1214:
      return PaymentMethodText(v);
    case 1212:
      return ItemKindText(v);
    case 1055:  // taxation system of the receipt
    case 1062:  // taxation systems of the registration
      // For example, value 0x05 gives the names of bits 0 and 2 joined as "a/b".
      return SetBitNames(value, 8, TaxSystemName, "/");
    case 1205:
      return SetBitNames(value, 32, ReregistrationReasonName, "/");
    default:
      return {};
  }
}

std::string UnixTime(uint64_t seconds) {
  return FormatDateTime("dd.mm.yyyy hh:nn", FromUnixSeconds(static_cast<int64_t>(seconds)));
}

std::string Value(const TTagInfo& info, ByteSpan value, bool verbose, int depth);

// The TLVs of `bytes`; `depth` bounds the nesting of structures.
std::string List(ByteSpan bytes, bool verbose, int depth) {
  std::string text;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 2) return text + " ? too short tag field ?";
    if (pos > 0) text += ", ";
    // Low byte first: bytes F0h 03h give tag 1008.
    const auto tag = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
    pos += 2;
    bool known = false;
    const TTagInfo& info = FindTagInfo(tag, &known);
    text += Format("тег %u (", static_cast<unsigned>(tag));
    text += known ? std::string(info.name) : "??";
    text += ")";
    if (bytes.size() - pos < 2) return text + " ? too short length field ?";
    const size_t length = static_cast<size_t>(bytes[pos] | bytes[pos + 1] << 8);
    pos += 2;
    // A value cut short by the end of the data is rendered from the bytes present before the
    // remark is added.
    const size_t available = std::min(length, bytes.size() - pos);
    text += " = " + Value(info, bytes.subspan(pos, available), verbose, depth);
    pos += available;
    if (available < length) return text + " ? too short value field ?";
  }
  return text;
}

std::string Value(const TTagInfo& info, ByteSpan value, bool verbose, int depth) {
  const uint64_t number = LittleEndian(value);
  std::string text;
  switch (info.type) {
    case kTagSTLV:
      // A structure holds at least one 4-byte header per level, so the data
      // itself bounds the depth; the limit only guards the stack.
      return depth < 64 ? "{" + List(value, verbose, depth + 1) + "}" : "{..}";
    case kTagByte:
    case kTagUInt16:
    case kTagUInt32:
    case kTagVLN8:
      // More than eight bytes do not fit the 64-bit number, so they are shown as hex rather than
      // truncated.
      text =
          value.size() > 8
              ? HexDump(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()))
              : Decimal(number);
      break;
    case kTagBits:
      text = BinaryBytes(value);
      break;
    case kTagVLN:
      // Rendered with two digits after the point.
      text = FixedPoint(number, 2);
      break;
    case kTagFVLN:
      // The first byte gives the number of digits after the point and the remaining bytes the
      // number; an empty value has neither.
      text = value.empty() ? "??" : FixedPoint(LittleEndian(value.subspan(1)), value[0]);
      break;
    case kTagUnixTime:
      // Only the low four bytes count as seconds since the Unix epoch.
      text = UnixTime(number & 0xFFFFFFFF);
      break;
    case kTagString:
      // Text fields are decoded from code page 866.
      text = LogText(value, kCodePage866);
      break;
    case kTagBytes:
      text = HexDump(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
      break;
    default:
      return "??";
  }
  // Reached only by the scalar types, since structures and unknown types have already returned.
  const std::string name = ValueName(info.tag, number);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

}  // namespace

std::string RenderTlv(ByteSpan bytes, bool verbose) {
  // Top level starts at depth 0, so at most 64 nested structures are opened before "{..}".
  return List(bytes, verbose, 0);
}

}  // namespace tessan
