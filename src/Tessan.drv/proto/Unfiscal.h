// Non-fiscal printing: the host's non-fiscal documents and the blocks and
// lines inside fiscal documents. Text goes out line by line in the font the
// item asks for; barcodes go to the printer's own commands where it has
// them and are otherwise drawn by the barcode generator library and printed
// as graphics; a barcode with flowing text is kept until its lines are
// collected and then printed together with them as one picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/BlockPrinter.h"

namespace tessan {

class TPrinter;
class TBarcodeGenerator;
class CommandRequest;
class TUnfChild_Tag;
class TunfTextCommon_Tag;
class TunfTextLine_Tag;
class TunfTextPart_Tag;
class TunfTextBlock_Tag;
class TunfRawBlock_Tag;
class TunfBarCode_Tag;
class TunfLogo_Tag;
class TunfDrawer_Tag;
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
  bool CheckBlock(const TUnfiscal_Tag& block, TUFRresult& result) override;
  bool PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) override;
  bool PrintLine(const std::string& utf8, TUFRresult& result) override;

  // The host's non-fiscal document: checked whole first (a document that
  // fails prints nothing), then clean-up, the block, and the spacing, the
  // header and the cut that it asks for. A block the printer stopped still
  // gets them; one whose link is gone does not (nobody would hear them).
  bool Print(const TUnfiscal_Tag& doc, TUFRresult& result);

 private:
  struct Pending;
  struct CheckState;
  // The command that prints a line with an item's attributes, the font it
  // names (for the command that takes one), where that font number came
  // from (none for the printer's own default) and the characters a line
  // holds.
  struct LineFont {
    uint16_t command = cmd::k2F_PRINT_TEXT_CUR_FONT;
    int64_t font = 0;
    const char* source = nullptr;
    int32_t width = 0;
  };

  // The checks of one item, and of the font a text item's lines use.
  bool CheckItem(const TUnfChild_Tag& item, CheckState& state, TUFRresult& result);
  bool CheckTextItem(const TunfTextCommon_Tag& item, TUFRresult& result);
  bool CheckBarcode(const TunfBarCode_Tag& barcode, CheckState& state, TUFRresult& result);
  // The fonts the printer has, as it reports them (asked once; 255, the
  // most a font number holds, when it does not say).
  int64_t FontCount();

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
  // The command and font a line of the item goes out in, as the item,
  // the parameters and the printer choose them; LineFontFor brings a font
  // number beyond one byte within it with a warning (for blocks printed
  // without a check).
  LineFont ChooseLineFont(const TunfTextCommon_Tag* item) const;
  LineFont LineFontFor(const TunfTextCommon_Tag* item);
  // Prints the pending line when there is one, then a kept barcode.
  bool Flush(Pending& pending, TUFRresult& result);
  bool PrintBarcode(const TunfBarCode_Tag& barcode, TUFRresult& result);
  // The printer's own commands; `used` tells whether the barcode is printed.
  // Only a printer that refused the command leaves it unused, to be drawn
  // as a picture; a command whose answer never came fails the barcode.
  bool PrintEan13(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result);
  bool PrintHardwareBarcode(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result);
  bool SendBarcodeCommand(const CommandRequest& request, bool& used, TUFRresult& result);
  bool PrintQrCode(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result);
  bool PrintKeptBarcode(TUFRresult& result);
  bool PrintLogo(const TunfLogo_Tag& logo, TUFRresult& result);
  // A logo's graphic lines from its Number ("first-last", each 1 to 1200);
  // false with code 200 and the message.
  static bool LogoLines(const TunfLogo_Tag& logo, int64_t& first, int64_t& last,
                        TUFRresult& result);
  // An EAN-13 value as the number the printer takes; false with code 303
  // (no number) or 200 (out of range) and the message.
  static bool Ean13Number(const std::string& value, int64_t& number, TUFRresult& result);
  bool OpenDrawer(int64_t number, TUFRresult& result);
  // Spacing, header and cut; each step is skipped once the link is gone.
  void FinishDocument(const TUnfiscal_Tag& doc);
  // A value brought within its bounds, with a warning when it was not:
  // such a value is the host's slip, not a reason to print nothing.
  int64_t WithinLimits(const char* name, int64_t value, int64_t minimum, int64_t maximum);
  uint8_t Flags() const;

  TPrinter& printer_;
  std::unique_ptr<TBarcodeGenerator> generator_;
  std::optional<int64_t> fontCount_;
  bool sheet_ = false;
  // Numbering of the data blocks loaded into the printer in this document.
  uint8_t dataBlockCounter_ = 0;
  // A barcode waiting for the text lines beside it, and those lines.
  const TunfBarCode_Tag* keptBarcode_ = nullptr;
  std::vector<std::string> workList_;
};

}  // namespace tessan
