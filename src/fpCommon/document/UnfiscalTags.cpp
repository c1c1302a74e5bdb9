/*
 * Builds the element objects of an Unfiscal element and reads their attributes with defaults. The
 * root constructor walks the element's children in document order and matches each name against a
 * table of child kinds. For each match it creates an object of the matching class, with the root
 * as parent, and skips every other node. Each child class declares its attributes when it is
 * constructed. The Read helpers turn a missing attribute into a fixed value, either by passing a
 * default text to the accessor or by testing IsDefault on an optional read without one.
 */
#include "fpCommon/document/UnfiscalTags.h"

#include <cstring>

#include "fpCommon/document/DocumentTypes.h"

namespace tessan {
namespace {

// One instantiation per child class, so the table below can hold plain function pointers that all
// return the common base.
template <class C>
std::unique_ptr<TUnfChild_Tag> Make(pugi::xml_node node, const T_Tag* parent) {
  return std::make_unique<C>(TBinding::Bound(node, parent));
}

// A table row: name is compared with strcmp, so matching is exact and case-sensitive, and make
// binds the matched node under the given parent.
struct ChildKind {
  const char* name;
  std::unique_ptr<TUnfChild_Tag> (*make)(pugi::xml_node, const T_Tag*);
};

// One row per child kind, in TUnfKind order.
constexpr ChildKind kChildKinds[] = {
    {"TextBlock", Make<TunfTextBlock_Tag>}, {"TextLine", Make<TunfTextLine_Tag>},
    {"TextPart", Make<TunfTextPart_Tag>},   {"RawBlock", Make<TunfRawBlock_Tag>},
    {"BarCode", Make<TunfBarCode_Tag>},     {"Beep", Make<TunfBeep_Tag>},
    {"Drawer", Make<TunfDrawer_Tag>},       {"Logo", Make<TunfLogo_Tag>},
    {"Pass", Make<TunfPass_Tag>},           {"Wait", Make<TunfWait_Tag>},
    {"AddInfo", Make<TunfAddInfo_Tag>},
};

}  // namespace

TunfTextCommon_Tag::TunfTextCommon_Tag(const TBinding& binding, TUnfKind kind)
    : TUnfChild_Tag(binding, kind) {
  // Subclasses call DeclareAttributes again after this, so their own attributes (Text) come after
  // these six in the declared order.
  DeclareAttributes({"Bold", "BigWidth", "Inverted", "BigHeight", "FontNum", "Tapes"});
}

int64_t TunfTextCommon_Tag::ReadTapes() const {
  const T_Attr& tapes = Tapes(true);
  // No default text is given, so IsDefault is what marks absence: a missing Tapes reads as 1
  // without parsing an empty text, and Tapes="2" reads as 2.
  return tapes.IsDefault() ? 1 : tapes.AsInteger();
}

bool TunfTextCommon_Tag::ReadBigHeight() const {
  // The "0" default makes a missing BigHeight read as false; any non-zero value, such as "2",
  // reads as true.
  return BigHeight(true, "0").AsInteger() != 0;
}
bool TunfTextCommon_Tag::ReadBigWidth() const {
  return BigWidth(true, "0").AsInteger() != 0;
}

std::optional<int64_t> TunfTextCommon_Tag::ReadFontNum() const {
  const T_Attr& font = FontNum(true);
  // Absence is reported as nullopt rather than as a number, so no default font is chosen here;
  // FontNum="3" gives 3.
  if (font.IsDefault()) return std::nullopt;
  return font.AsInteger();
}

TunfTextBlock_Tag::TunfTextBlock_Tag(const TBinding& binding)
    : TunfTextCommon_Tag(binding, kUnfTextBlock) {}

TunfTextLine_Tag::TunfTextLine_Tag(const TBinding& binding)
    : TunfTextCommon_Tag(binding, kUnfTextLine) {
  DeclareAttributes({"Text"});
}

TunfTextPart_Tag::TunfTextPart_Tag(const TBinding& binding)
    : TunfTextCommon_Tag(binding, kUnfTextPart) {
  DeclareAttributes({"Text"});
}

TunfRawBlock_Tag::TunfRawBlock_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfRawBlock) {
  DeclareAttributes({"Encoding"});
}

bool TunfRawBlock_Tag::IsBase64() const {
  const T_Attr& encoding = Encoding(true);
  // IsDefault is tested first, so a missing Encoding means plain text and AsRawEncoding, which
  // raises on unknown values, runs only on a value the document gives.
  return !encoding.IsDefault() && encoding.AsRawEncoding() == kRawEncodingBase64;
}

std::string TunfRawBlock_Tag::Data() const {
  if (IsBase64()) {
    // Decoded through a T_Attr so a bad text is reported like any value.
    return T_Attr(this, "text", TextContent(), false).AsBase64();
  }
  // Without Base64, the text content is returned as it was taken at binding.
  return TextContent();
}

TunfBarCode_Tag::TunfBarCode_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfBarCode) {
  DeclareAttributes({"Width", "Height", "Type", "TextPosition", "CorrectionLevel", "Align",
                     "FlowTextLines", "Value"});
}

int64_t TunfBarCode_Tag::ReadWidth() const {
  return Width(true, "2").AsInteger();
}
int64_t TunfBarCode_Tag::ReadHeight() const {
  return Height(true, "100").AsInteger();
}
int32_t TunfBarCode_Tag::ReadType() const {
  // The default texts go through the same parsers as document values, so a missing Type is parsed
  // exactly as if the document said "EAN-13".
  return Type(true, "EAN-13").AsBarCodeType();
}
int32_t TunfBarCode_Tag::ReadTextPosition() const {
  return TextPosition(true, "Bottom").AsBarCodeTextPos();
}
int32_t TunfBarCode_Tag::ReadCorrectionLevel() const {
  return CorrectionLevel(true, "30%").AsQRcodeCorrLvl();
}
int32_t TunfBarCode_Tag::ReadAlign() const {
  return Align(true, "Center").AsQRcodeAlign();
}
int64_t TunfBarCode_Tag::ReadFlowTextLines() const {
  return FlowTextLines(true, "0").AsInteger();
}

TunfDrawer_Tag::TunfDrawer_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfDrawer) {
  DeclareAttributes({"Number"});
}

TunfLogo_Tag::TunfLogo_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfLogo) {
  DeclareAttributes({"Number"});
}

TunfPass_Tag::TunfPass_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfPass) {
  DeclareAttributes({"Lines"});
}

int64_t TunfPass_Tag::ReadLines() const {
  // A missing Lines feeds one line; a missing MSecs below likewise reads as 0 ms.
  return Lines(true, "1").AsInteger();
}

TunfWait_Tag::TunfWait_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfWait) {
  DeclareAttributes({"MSecs"});
}

int64_t TunfWait_Tag::ReadMSecs() const {
  return MSecs(true, "0").AsInteger();
}

TunfAddInfo_Tag::TunfAddInfo_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfAddInfo) {
  DeclareAttributes({"Name", "Data"});
}

TUnfiscal_Tag::TUnfiscal_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"CutAfter", "Slip", "Position"});
  // A placeholder has no node, so its item list stays empty while its attribute slots are still
  // declared.
  if (IsAbsent()) return;
  for (const pugi::xml_node node : Node().children()) {
    // Text, comment and other non-element nodes are skipped.
    if (node.type() != pugi::node_element) continue;
    for (const ChildKind& kind : kChildKinds) {
      // The scan stops at the first matching row; an element whose name is in no row is dropped
      // silently and never appears in Items.
      if (std::strcmp(node.name(), kind.name) == 0) {
        // The item's parent is this root object, so an item's Path ends in "TextLine ~ Unfiscal".
        items_.push_back(kind.make(node, this));
        break;
      }
    }
  }
}

bool TUnfiscal_Tag::ReadCutAfter() const {
  return CutAfter(true, "0").AsInteger() != 0;
}
int64_t TUnfiscal_Tag::ReadSlip() const {
  return Slip(true, "0").AsInteger();
}
int32_t TUnfiscal_Tag::ReadPosition() const {
  return Position(true, "Before").AsUnfPosition();
}

}  // namespace tessan
