// Typed layouts of non-fiscal printing: text lines, pictures, barcodes, the
// cut and the drawer. Checked against their rows where they are used
// (Layout.h).
#pragma once

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/Layout.h"

namespace tessan::layout {

using field::Byte;
using field::Word;

// 12 and 17: a line in the bold or the standard font.
struct PrintLineRequest : RequestLayout<cmd::k12_PRINT_BOLD_TEXT, cmd::k17_PRINT_NORMAL_TEXT> {
  struct Flags : Byte {};
  struct Text : field::BytesRest {};  // in the printer's code page already
  using Fields = FieldList<Flags, Text>;
};

// 2F: a line in a font of its own.
struct PrintLineInFontRequest : RequestLayout<cmd::k2F_PRINT_TEXT_CUR_FONT> {
  struct Flags : Byte {};
  struct Font : Byte {};
  struct Text : field::BytesRest {};  // in the printer's code page already
  using Fields = FieldList<Flags, Font, Text>;
};

// 28: opens a cash drawer.
struct OpenDrawerRequest : RequestLayout<cmd::k28_OPEN_DRAWER> {
  struct Drawer : Byte {};
  using Fields = FieldList<Drawer>;
};

// 25: cuts the paper.
struct CutRequest : RequestLayout<cmd::k25_CUT> {
  struct Kind : Byte {};  // 0 full, 1 partial
  using Fields = FieldList<Kind>;
};

// 4E then 4D: a picture of up to 512 dots a line, loaded and printed.
struct LoadGraphicsRequest : RequestLayout<cmd::k4E_LOAD_GRAPHICS_512> {
  struct LineBytes : Byte {};
  struct FirstLine : Word {};
  struct Lines : Word {};
  struct Buffer : Byte {};
  struct Graphics : field::BytesRest {};
  using Fields = FieldList<LineBytes, FirstLine, Lines, Buffer, Graphics>;
};
struct PrintGraphicsRequest : RequestLayout<cmd::k4D_PRINT_GRAPHICS_512> {
  struct VerticalScale : Byte {};
  struct HorizontalScale : Byte {};
  struct FirstLine : Word {};
  struct Lines : Word {};
  struct Flags : Byte {};
  using Fields = FieldList<VerticalScale, HorizontalScale, FirstLine, Lines, Flags>;
};

// C3: lines of the picture stored in the printer (a logo).
struct PrintPictureRequest : RequestLayout<cmd::kC3_PRINT_EXTENDED_PICTURE> {
  struct FirstLine : Word {};
  struct LastLine : Word {};
  struct Flags : Byte {};
  using Fields = FieldList<FirstLine, LastLine, Flags>;
};

// C2: an EAN-13 barcode of twelve digits.
struct PrintEan13Request : RequestLayout<cmd::kC2_PRINT_EAN_13_BARCODE> {
  struct Barcode : field::Integer<5> {};
  using Fields = FieldList<Barcode>;
};

// CB: a one-dimensional barcode the printer draws; its options are letters.
struct PrintBarcodeRequest : RequestLayout<cmd::kCB_PINRT_HARDWARE_BARCODE> {
  struct Height : Byte {};
  struct Width : Byte {};
  struct TextPosition : field::Char {};
  struct Type : field::Char {};
  struct Reserve : field::Char {};
  struct Barcode : field::BytesRest {};
  using Fields = FieldList<Height, Width, TextPosition, Type, Reserve, Barcode>;
};

// DD then DE: a two-dimensional barcode's data in blocks, then the barcode.
struct LoadDataRequest : RequestLayout<cmd::kDD_LOAD_DATA> {
  struct Kind : Byte {};  // 0 barcode data
  struct Block : Byte {};
  struct Data : field::BytesRest {};
  using Fields = FieldList<Kind, Block, Data>;
};
struct PrintMultidimensionalBarcodeRequest : RequestLayout<cmd::kDE_PRINT_MULTIDIMENS_BARCODE> {
  struct Type : Byte {};
  struct DataLength : Word {};
  struct FirstBlock : Byte {};
  struct Version : Byte {};
  struct Parameter2 : Byte {};
  struct CellSize : Byte {};
  struct Parameter4 : Byte {};
  struct CorrectionLevel : Byte {};
  struct Align : Byte {};
  using Fields = FieldList<Type, DataLength, FirstBlock, Version, Parameter2, CellSize, Parameter4,
                           CorrectionLevel, Align>;
};

}  // namespace tessan::layout
