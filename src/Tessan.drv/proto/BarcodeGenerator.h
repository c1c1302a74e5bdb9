// Barcodes the printer does not draw itself are drawn by the barcode
// generator library (include/barcodegen.h), which the driver loads from its
// own folder for each barcode and releases afterwards. This file builds the
// request from a BarCode item, runs the library's two-call protocol and
// checks what comes back before a single dot of it is used.
#pragma once

#include <cstdint>
#include <string>

#include "barcodegen.h"
#include "platform/DynamicLibrary.h"
#include "platform/TextPicture.h"

namespace tessan {

class TunfBarCode_Tag;
class TUFRresult;

// The widest picture a graphics line holds, in dots.
inline constexpr int kGraphicsLineDots = 512;

class TBarcodeGenerator {
 public:
  // The library is looked for in `folder` (with a trailing separator).
  explicit TBarcodeGenerator(std::string folder);
  virtual ~TBarcodeGenerator();
  TBarcodeGenerator(const TBarcodeGenerator&) = delete;
  TBarcodeGenerator& operator=(const TBarcodeGenerator&) = delete;

  // Draws the barcode; false with code 200 and the reason in the result
  // ("Barcode is too wide", the library's own error, a picture that does not
  // hold the dots it claims). The library is released before returning.
  bool Draw(const TunfBarCode_Tag& barcode, platform::DotPicture& picture, TUFRresult& result);

  // The text for a code of the library (its value AND 127).
  static std::string ErrorText(int32_t code);
  // The width in dots the picture of the barcode asks for (beyond a
  // graphics line when the module width is: no product overflows).
  static int64_t PictureWidth(const TunfBarCode_Tag& barcode);

 protected:
  // Loads the library and finds its entry point ("GenerateEx", else
  // "Generate"). Tests stand in an entry point of their own.
  virtual bool Load(BarCodeGenerate_t& entry, TUFRresult& result);
  // Releases what Load took.
  virtual void Release();

 private:
  std::string folder_;
  platform::DynamicLibrary library_;
};

}  // namespace tessan
