// The Unfiscal element: free text, raw printer data, barcodes, beeps, drawer
// pulses, logos, paper feed and pauses, as one ordered list of child items.
// It is the root of the non-fiscal print document and also sits inside the
// fiscal document (header, footer, items, discounts, payments).
//
// Besides the plain accessors, each class offers Read... helpers that apply
// the defaults the printing operations use, so every caller reads a missing
// attribute the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fpCommon/document/Tag.h"

namespace tessan {

// Kind of a child item; the element names are matched exactly.
enum TUnfKind : uint8_t {
  kUnfTextBlock = 0,  // TextBlock: the element's text
  kUnfTextLine = 1,   // TextLine: Text, completes the pending line
  kUnfTextPart = 2,   // TextPart: Text, added to the pending line
  kUnfRawBlock = 3,   // RawBlock: data in the element's text
  kUnfBarCode = 4,
  kUnfBeep = 5,
  kUnfDrawer = 6,
  kUnfLogo = 7,
  kUnfPass = 8,
  kUnfWait = 9,
  kUnfAddInfo = 10,
};

class TUnfChild_Tag : public T_Tag {
 public:
  TUnfChild_Tag(const TBinding& binding, TUnfKind kind) : T_Tag(binding), kind_(kind) {}
  TUnfKind Kind() const { return kind_; }

 private:
  TUnfKind kind_;
};

// The text attributes of TextBlock, TextLine and TextPart.
class TunfTextCommon_Tag : public TUnfChild_Tag {
 public:
  TunfTextCommon_Tag(const TBinding& binding, TUnfKind kind);
  TESSAN_TAG_ATTRIBUTE(Bold)
  TESSAN_TAG_ATTRIBUTE(BigWidth)
  TESSAN_TAG_ATTRIBUTE(Inverted)
  TESSAN_TAG_ATTRIBUTE(BigHeight)
  TESSAN_TAG_ATTRIBUTE(FontNum)
  TESSAN_TAG_ATTRIBUTE(Tapes)

  // Tapes when present, else 1 (1 and 2 pick one tape, others both).
  int64_t ReadTapes() const;
  bool ReadBigHeight() const;  // non-zero BigHeight, default "0"
  bool ReadBigWidth() const;   // non-zero BigWidth, default "0"
  // FontNum when present; nullopt leaves the font to the printing operation.
  std::optional<int64_t> ReadFontNum() const;
};

class TunfTextBlock_Tag : public TunfTextCommon_Tag {
 public:
  explicit TunfTextBlock_Tag(const TBinding& binding);
  // The block's text is the element's text content.
};

class TunfTextLine_Tag : public TunfTextCommon_Tag {
 public:
  explicit TunfTextLine_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Text)
};

class TunfTextPart_Tag : public TunfTextCommon_Tag {
 public:
  explicit TunfTextPart_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Text)
};

class TunfRawBlock_Tag : public TUnfChild_Tag {
 public:
  explicit TunfRawBlock_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Encoding)
  // The bytes to print: the element's text decoded from Base64 when Encoding
  // is "Base64", else the text unchanged (UTF-8). Raises on an Encoding
  // outside "No"/"Base64" and on text that is not Base64.
  std::string Data() const;
  // Whether Data() is the host's own bytes (Base64) rather than text.
  bool IsBase64() const;
};

class TunfBarCode_Tag : public TUnfChild_Tag {
 public:
  explicit TunfBarCode_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Width)
  TESSAN_TAG_ATTRIBUTE(Height)
  TESSAN_TAG_ATTRIBUTE(Type)
  TESSAN_TAG_ATTRIBUTE(TextPosition)
  TESSAN_TAG_ATTRIBUTE(CorrectionLevel)
  TESSAN_TAG_ATTRIBUTE(Align)
  TESSAN_TAG_ATTRIBUTE(FlowTextLines)
  TESSAN_TAG_ATTRIBUTE(Value)

  int64_t ReadWidth() const;            // default "2"
  int64_t ReadHeight() const;           // default "100"
  int32_t ReadType() const;             // TBarCodeType, default "EAN-13"
  int32_t ReadTextPosition() const;     // TBarCodeTextPos, default "Bottom"
  int32_t ReadCorrectionLevel() const;  // TQRcodeCorrLvl, default "30%"
  int32_t ReadAlign() const;            // TQRcodeAlign, default "Center"
  int64_t ReadFlowTextLines() const;    // default "0"
};

class TunfBeep_Tag : public TUnfChild_Tag {
 public:
  explicit TunfBeep_Tag(const TBinding& binding) : TUnfChild_Tag(binding, kUnfBeep) {}
};

class TunfDrawer_Tag : public TUnfChild_Tag {
 public:
  explicit TunfDrawer_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Number)
};

class TunfLogo_Tag : public TUnfChild_Tag {
 public:
  explicit TunfLogo_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Number)  // "first-last" graphic lines, read as text
};

class TunfPass_Tag : public TUnfChild_Tag {
 public:
  explicit TunfPass_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Lines)
  int64_t ReadLines() const;  // default "1"
};

class TunfWait_Tag : public TUnfChild_Tag {
 public:
  explicit TunfWait_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(MSecs)
  int64_t ReadMSecs() const;  // milliseconds, default "0"
};

class TunfAddInfo_Tag : public TUnfChild_Tag {
 public:
  explicit TunfAddInfo_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Name)
  TESSAN_TAG_ATTRIBUTE(Data)
};

class TUnfiscal_Tag : public T_Tag {
 public:
  explicit TUnfiscal_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(CutAfter)
  TESSAN_TAG_ATTRIBUTE(Slip)
  TESSAN_TAG_ATTRIBUTE(Position)

  bool ReadCutAfter() const;     // non-zero CutAfter, default "0"
  int64_t ReadSlip() const;      // default "0"
  int32_t ReadPosition() const;  // TUnfPosition, default "Before"

  // The child items in document order, across kinds.
  const TArray<TUnfChild_Tag>& Items() const { return items_; }

 private:
  TArray<TUnfChild_Tag> items_;
};

}  // namespace tessan
