/*
 * Builds a tree of TTLVtag nodes from the RawTLVAttributes XML and turns it back into bytes.
 * LoadChildren walks the DOM recursively, maps each element name to a type by its index in
 * kTypeNames, and creates a node for each known element; STLV elements become inner nodes. Encode
 * converts a node's text value by its type, and for an STLV packs each child with PackTLV in
 * insertion order. Find searches depth-first and, for optional tags, returns a detached absent
 * node carrying a default. Create puts every node in a shared pointer, which shared_from_this in
 * FindPresent needs.
 */
#include "fpCommon/fiscal/TlvTag.h"

#include <cstring>
#include <iterator>

#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/fiscal/TlvPack.h"

namespace tessan {
namespace {

// Element names of the raw XML, indexed by TTLVType.
constexpr const char* kTypeNames[] = {"TLVSTR",  "TLVU08", "TLVU16", "TLVU32",
                                      "TLVTIME", "STLV",   "TLVBIN"};

// The returned index doubles as the TTLVType value, so kTypeNames must keep the enum's order. -1
// means the name is not a tag type.
int TypeOfName(const char* name) {
  for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i) {
    if (AsciiIEquals(name, kTypeNames[i])) return i;
  }
  return -1;
}

// Returns -1 for any character that is not a hex digit. AsBinary relies on this to validate the
// text before decoding it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Element path in the DOM, innermost first, for messages about raw XML.
std::string DomPath(pugi::xml_node node) {
  std::string path;
  // Climbs through element parents only and stops at the document node. A TLVSTR inside an STLV
  // inside RawTLVAttributes reads "TLVSTR ~ STLV ~ RawTLVAttributes", followed by any further
  // ancestors.
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    if (!path.empty()) path += " ~ ";
    path += n.name();
  }
  return path;
}

uint32_t ReadId(pugi::xml_node node) {
  const pugi::xml_attribute id = node.attribute("Id");
  // A missing Id reads as tag 0, not as an error.
  if (!id) return 0;
  const auto value = ParseInt64(id.value());
  if (!value) {
    throw TException(Format("%s%s%s value \"%s\" is not integer", DomPath(node).c_str(), " - ",
                            "Id", id.value()));
  }
  if (*value < INT32_MIN || *value > INT32_MAX) {
    throw TException(Format("%s%s%s value \"%s\" is out of 32-bit range", DomPath(node).c_str(),
                            " - ", "Id", id.value()));
  }
  // Negative numbers keep their bit pattern, as an unsigned tag; packing
  // then refuses them.
  return static_cast<uint32_t>(static_cast<int32_t>(*value));
}

// Text, comment nodes and elements with unknown names are skipped without error. Attributes other
// than Id and Value are ignored.
void LoadChildren(TTLVtag& parent, pugi::xml_node element, int depth) {
  for (const pugi::xml_node node : element.children()) {
    if (node.type() != pugi::node_element) continue;
    const int type = TypeOfName(node.name());
    if (type < 0) continue;
    const uint32_t id = ReadId(node);
    if (type == kTlvSTLV) {
      // The root's children load at depth 0, so up to 32 levels of STLV can nest. The 33rd level
      // is refused before recursing.
      if (depth >= kMaxTLVDepth) {
        throw TException(
            Format("%s: STLV nested deeper than %d levels", DomPath(node).c_str(), kMaxTLVDepth));
      }
      // An STLV's own Value attribute is never read; its bytes come only from its children.
      TTLVtagPtr child = TTLVtag::Create(id, false, {}, kTlvSTLV);
      LoadChildren(*child, node, depth + 1);
      parent.AddChild(std::move(child));
    } else {
      // A missing Value attribute gives an empty string from pugixml. Child elements of a non-STLV
      // tag are not loaded.
      parent.AddChild(
          TTLVtag::Create(id, false, node.attribute("Value").value(), static_cast<uint8_t>(type)));
    }
  }
}

}  // namespace

TTLVtag::TTLVtag(Key, uint32_t tag, bool absent, std::string value, uint8_t type)
    : tag_(tag), type_(type), value_(std::move(value)), absent_(absent) {}

// make_shared can reach the public constructor, while the private Key keeps outside code from
// naming that type.
TTLVtagPtr TTLVtag::Create(uint32_t tag, bool absent, std::string value, uint8_t type) {
  return std::make_shared<TTLVtag>(Key{}, tag, absent, std::move(value), type);
}

// Parses as a signed number, so "-1" returns -1. The range check for each type happens in Encode.
int64_t TTLVtag::AsUInt() const {
  if (const auto v = ParseInt64(value_)) return *v;
  throw TException(
      Format("TLV tag %d have invalid UInt value %s", static_cast<int32_t>(tag_), value_.c_str()));
}

TDateTime TTLVtag::AsDateTime() const {
  std::string error;
  if (const auto v = ParseXmlDateTime(value_, error)) return *v;
  throw TException(Format("TLV tag %d have invalid TIME value %s, %s", static_cast<int32_t>(tag_),
                          value_.c_str(), error.c_str()));
}

std::string TTLVtag::AsBinary() const {
  std::string out;
  out.reserve(value_.size() / 2);
  // Every character is validated before any is decoded, so a bad last digit of an odd-length value
  // still raises. For example, "1f2" checks all three characters and yields the single byte 0x1F.
  for (size_t i = 0; i < value_.size(); ++i) {
    if (HexDigit(value_[i]) < 0) {
      throw TException(Format("TLV tag %d have invalid BIN value %s", static_cast<int32_t>(tag_),
                              value_.c_str()));
    }
  }
  for (size_t i = 0; i + 1 < value_.size(); i += 2) {
    out += static_cast<char>(HexDigit(value_[i]) << 4 | HexDigit(value_[i + 1]));
  }
  return out;
}

std::string TTLVtag::Encode(bool deep) const {
  // Checks AsUInt against max, then writes the bytes least significant first: a TLVU16 of "300"
  // gives 2C 01.
  auto unsignedValue = [this](int64_t max, int bytes) {
    const int64_t v = AsUInt();
    if (v < 0 || v > max) {
      throw TException(Format("TLV tag %d have overlimit UInt value %lld",
                              static_cast<int32_t>(tag_), static_cast<long long>(v)));
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
      out[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
    return out;
  };
  switch (type_) {
    case kTlvStr:
      return Utf8ToCp866(value_);
    case kTlvU08:
      return unsignedValue(0xFF, 1);
    case kTlvU16:
      return unsignedValue(0xFFFF, 2);
    case kTlvU32:
      return unsignedValue(0xFFFFFFFFLL, 4);
    case kTlvTime: {
      // The value goes through the same XML date-time parse as AsDateTime, so a bad text raises
      // that message before this range check.
      const int64_t seconds = ToUnixSeconds(AsDateTime());
      if (seconds < 0 || seconds > 0xFFFFFFFFLL) {
        throw TException(Format("TLV tag %d have overlimit TIME value %s",
                                static_cast<int32_t>(tag_), value_.c_str()));
      }
      return PackUInt32(seconds);
    }
    case kTlvSTLV: {
      std::string out;
      // A shallow encode gives an STLV an empty value, so EncodeTLV(false) yields just the tag and
      // a zero length.
      if (!deep) return out;
      for (const TTLVtagPtr& child : children_) {
        // Children are always encoded deep, whatever deep was for this node, and each is prefixed
        // with its own tag and length.
        out += PackTLV(child->tag_, child->Encode(true));
      }
      return out;
    }
    case kTlvBin:
      return AsBinary();
    default:
      // Reached only by a type outside 0..6. LoadChildren never makes one, but Create accepts any
      // value.
      throw TAssertion(Format("TLV tag %d has unknown type %d", static_cast<int32_t>(tag_),
                              static_cast<int>(type_)),
                       kRawTlvSource);
  }
}

std::string TTLVtag::EncodeTLV(bool deep) const {
  return PackTLV(tag_, Encode(deep));
}

const TTLVtagPtr& TTLVtag::Child(size_t index) const {
  Check(index < children_.size(),
        Format("TLV tag %d has no child %zu", static_cast<int32_t>(tag_), index), kRawTlvSource);
  return children_[index];
}

void TTLVtag::AddChild(TTLVtagPtr child) {
  Check(child != nullptr, "null TLV child", kRawTlvSource);
  children_.push_back(std::move(child));
}

TTLVtagPtr TTLVtag::FindPresent(uint32_t tag) {
  // This node is matched before its children, without the absent test. For children, a match that
  // is absent is skipped and the search goes on.
  if (tag_ == tag) return shared_from_this();
  for (const TTLVtagPtr& child : children_) {
    TTLVtagPtr found = child->FindPresent(tag);
    if (found && !found->absent_) return found;
  }
  return nullptr;
}

TTLVtagPtr TTLVtag::Find(uint32_t tag, bool optional, std::string_view def) {
  if (TTLVtagPtr found = FindPresent(tag)) return found;
  if (!optional) {
    throw TException(Format("Mandatory TLV tag %d is not found", static_cast<int32_t>(tag)));
  }
  // The default node is not added to the tree, so each miss returns a new node.
  return Create(tag, true, std::string(def), kTlvStr);
}

TTLVtagPtr BuildTLVTree(uint32_t rootTag, pugi::xml_node rawTlvAttributes) {
  TTLVtagPtr root = TTLVtag::Create(rootTag, false, {}, kTlvSTLV);
  // A null node leaves the root without children, whose encoding is then an empty STLV.
  if (rawTlvAttributes) LoadChildren(*root, rawTlvAttributes, 0);
  return root;
}

}  // namespace tessan
