// TTLVtag: a tree of typed fiscal data tags. The host may give fiscal
// attributes the driver has no dedicated field for inside a
// RawTLVAttributes element:
//
//   <RawTLVAttributes>
//     <STLV Id="1223">
//       <TLVSTR Id="1005" Value="г. Москва, ул. Тверская, 1"/>
//       <TLVSTR Id="1016" Value="7707083893"/>
//     </STLV>
//     <TLVU08 Id="2108" Value="0"/>
//   </RawTLVAttributes>
//
// BuildTLVTree reads such an element into a tree and Encode turns each tag
// into the bytes the fiscal storage expects (texts in code page 866).
// Failures raise TException with the texts below; an internal error raises
// TAssertion with the source fpCommon/uRawTLVattributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/DateTime.h"

namespace tessan {

inline constexpr const char* kRawTlvSource = "fpCommon/uRawTLVattributes";

// Value encodings, by the element names of the raw XML.
enum TTLVType : uint8_t {
  kTlvStr = 0,   // TLVSTR: text in code page 866, no terminator
  kTlvU08 = 1,   // TLVU08: 0..255, 1 byte
  kTlvU16 = 2,   // TLVU16: 0..65535, 2 bytes little-endian
  kTlvU32 = 3,   // TLVU32: 0..4294967295, 4 bytes little-endian
  kTlvTime = 4,  // TLVTIME: XML date-time as 4-byte Unix seconds
  kTlvSTLV = 5,  // STLV: the complete TLVs of the children, in order
  kTlvBin = 6,   // TLVBIN: hexadecimal digits, two per byte
};

// STLV elements nested deeper than this are refused: fiscal data structures
// nest only a few levels, and the limit keeps hostile input off the stack.
inline constexpr int kMaxTLVDepth = 32;

class TTLVtag;
using TTLVtagPtr = std::shared_ptr<TTLVtag>;

class TTLVtag : public std::enable_shared_from_this<TTLVtag> {
  struct Key {};  // tags live in shared pointers only: Find hands out this one

 public:
  static TTLVtagPtr Create(uint32_t tag, bool absent, std::string value, uint8_t type);
  TTLVtag(Key, uint32_t tag, bool absent, std::string value, uint8_t type);

  uint32_t Tag() const { return tag_; }
  uint8_t Type() const { return type_; }
  const std::string& Value() const { return value_; }  // UTF-8 as given
  bool IsAbsent() const { return absent_; }

  // The value text as a signed 64-bit integer; else
  // "TLV tag %d have invalid UInt value %s".
  int64_t AsUInt() const;
  // The value text as an XML date-time; else
  // "TLV tag %d have invalid TIME value %s, %s".
  TDateTime AsDateTime() const;
  // The value text as pairs of hexadecimal digits (a lone last digit is
  // dropped); else "TLV tag %d have invalid BIN value %s".
  std::string AsBinary() const;

  // The value bytes. An STLV gives the packed TLVs of its children when deep
  // is true and nothing when it is false. An integer outside its type's
  // range raises "TLV tag %d have overlimit UInt value %d".
  std::string Encode(bool deep) const;
  // The whole TLV: tag, length and Encode(deep).
  std::string EncodeTLV(bool deep = true) const;

  size_t ChildCount() const { return children_.size(); }
  const TTLVtagPtr& Child(size_t index) const;
  const std::vector<TTLVtagPtr>& Children() const { return children_; }
  void AddChild(TTLVtagPtr child);

  // Depth-first in document order, this tag first. When nothing matches:
  // with optional, a new absent tag of type 0 holding def; without, the
  // error "Mandatory TLV tag %d is not found".
  TTLVtagPtr Find(uint32_t tag, bool optional = false, std::string_view def = {});

 private:
  // The first match below this tag, or null.
  TTLVtagPtr FindPresent(uint32_t tag);

  uint32_t tag_;
  uint8_t type_;
  std::string value_;
  bool absent_;
  std::vector<TTLVtagPtr> children_;
};

// A tree with an STLV root of the given number holding the tags of the
// RawTLVAttributes element (none when the node is empty). Element names are
// matched ignoring ASCII case; unknown elements are skipped. Id (default 0)
// must be an integer that fits 32 signed bits. The receipt uses 1059 for an
// item's attributes and 1 for the document's own.
TTLVtagPtr BuildTLVTree(uint32_t rootTag, pugi::xml_node rawTlvAttributes);

}  // namespace tessan
