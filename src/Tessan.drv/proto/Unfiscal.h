// Non-fiscal printing: the host's non-fiscal documents and the blocks and
// lines inside fiscal documents. Text goes out line by line in the font the
// item asks for; barcodes go to the printer's own commands where it has
// them and are otherwise drawn by the barcode generator library and printed
// as graphics; a barcode with flowing text is kept until its lines are
// collected and then printed together with them as one picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Tessan.drv/proto/BlockPrinter.h"

namespace tessan {

class TPrinter;
class TBarcodeGenerator;
class TUnfChild_Tag;
class TunfTextCommon_Tag;
class TunfTextLine_Tag;
class TunfTextPart_Tag;
class TunfTextBlock_Tag;
class TunfRawBlock_Tag;
class TunfBarCode_Tag;
class TunfLogo_Tag;
class TunfPass_Tag;
class TunfWait_Tag;

// Bounds on what a document may ask for, so that a wrong number means a
// clear error and never a wait or a feed without end.
inline constexpr int64_t kMaxWaitMs = 60000;    // Wait MSecs
inline constexpr int64_t kMaxPassLines = 1000;  // Pass Lines and PassBefCut
// How long the end of a document waits for the printer to finish before it
// cuts anyway.
inline constexpr int64_t kCutPollLimitMs = 30000;
inline constexpr int64_t kCutPollIntervalMs = 50;
// Height of a text line beside a kept barcode and the gap between them, in dots.
inline constexpr int kFlowLineDots = 24;
inline constexpr int kFlowGapDots = 8;

class TUnfiscalPrinter : public TBlockPrinter {
 public:
  // Barcodes are drawn by the library in the driver module's folder.
  explicit TUnfiscalPrinter(TPrinter& printer);
  TUnfiscalPrinter(TPrinter& printer, std::unique_ptr<TBarcodeGenerator> generator);
  ~TUnfiscalPrinter() override;

  void StartDocument() override;
  bool PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) override;
  bool PrintLine(const std::string& utf8, TUFRresult& result) override;

  // The host's non-fiscal document: clean-up, the block, then spacing, the
  // header and the cut that it asks for.
  bool Print(const TUnfiscal_Tag& doc, TUFRresult& result);

 private:
  struct Pending;
  struct LineFont;

  // One item of a block, handed to the function for its kind. Text parts
  // and raw data wait in the pending line for what completes it.
  bool PrintItem(const TUnfChild_Tag& item, Pending& pending, TUFRresult& result);
  bool PrintLineItem(const TunfTextLine_Tag& line, Pending& pending, TUFRresult& result);
  void AddTextPart(const TunfTextPart_Tag& part, Pending& pending);
  bool PrintTextBlock(const TunfTextBlock_Tag& text, Pending& pending, TUFRresult& result);
  bool StartRawBlock(const TunfRawBlock_Tag& raw, Pending& pending, TUFRresult& result);
  bool FeedLines(const TunfPass_Tag& pass, TUFRresult& result);
  void Pause(const TunfWait_Tag& wait);

  // One line (code page 1251) with the attributes of a text item (none: the
  // defaults); collected instead while a barcode is kept.
  bool PrintTextLine(const std::string& cp1251, const TunfTextCommon_Tag* item, TUFRresult& result);
  bool SendTextLine(const std::string& cp1251, const TunfTextCommon_Tag* item, TUFRresult& result);
  LineFont LineFontFor(const TunfTextCommon_Tag* item);
  // Prints the pending line when there is one, then a kept barcode.
  bool Flush(Pending& pending, TUFRresult& result);
  bool PrintBarcode(const TunfBarCode_Tag& barcode, TUFRresult& result);
  // The printer's own commands; `used` tells whether the barcode is printed.
  bool PrintEan13(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result);
  void PrintHardwareBarcode(const TunfBarCode_Tag& barcode, bool& used);
  bool PrintQrCode(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result);
  bool PrintKeptBarcode(TUFRresult& result);
  bool PrintLogo(const TunfLogo_Tag& logo, TUFRresult& result);
  bool OpenDrawer(int64_t number, TUFRresult& result);
  void FinishDocument(const TUnfiscal_Tag& doc);
  // A value brought within its bounds, with a warning when it was not:
  // such a value is the host's slip, not a reason to print nothing.
  int64_t WithinLimits(const char* name, int64_t value, int64_t minimum, int64_t maximum);
  uint8_t Flags() const;

  TPrinter& printer_;
  std::unique_ptr<TBarcodeGenerator> generator_;
  bool sheet_ = false;
  // Numbering of the data blocks loaded into the printer in this document.
  uint8_t dataBlockCounter_ = 0;
  // A barcode waiting for the text lines beside it, and those lines.
  const TunfBarCode_Tag* keptBarcode_ = nullptr;
  std::vector<std::string> workList_;
};

}  // namespace tessan
