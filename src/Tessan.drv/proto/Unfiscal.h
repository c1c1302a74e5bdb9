// Non-fiscal printing: the host's non-fiscal documents and the blocks and
// lines inside fiscal documents. Text goes out line by line in the font the
// item asks for.
#pragma once

#include <string>

#include "Tessan.drv/proto/BlockPrinter.h"

namespace tessan {

class TPrinter;
class TunfTextCommon_Tag;

class TUnfiscalPrinter : public TBlockPrinter {
 public:
  explicit TUnfiscalPrinter(TPrinter& printer) : printer_(printer) {}

  void StartDocument() override;
  bool PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) override;
  bool PrintLine(const std::string& utf8, TUFRresult& result) override;

  // The host's non-fiscal document.
  bool Print(const TUnfiscal_Tag& doc, TUFRresult& result);

 private:
  // One line with the attributes of a text item (none: the defaults).
  bool PrintTextLine(const std::string& utf8, bool sheet, const TunfTextCommon_Tag* item,
                     TUFRresult& result);

  TPrinter& printer_;
  bool sheet_ = false;
};

}  // namespace tessan
