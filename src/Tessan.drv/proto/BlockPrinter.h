// How fiscal documents print what is not fiscal: the Unfiscal blocks the
// host places before and after items, discounts, header and footer, and the
// single lines the receipt prints itself (item kind names, discount lines,
// the buyer's contact). The non-fiscal printing area implements it; the
// receipt depends only on this interface.
#pragma once

#include <string>

namespace tessan {

class TUnfiscal_Tag;
class TUFRresult;

class TBlockPrinter {
 public:
  virtual ~TBlockPrinter() = default;

  // A new document begins (numbering of data blocks loaded into the
  // printer starts again).
  virtual void StartDocument() = 0;
  // Reads and checks every item of the block without printing anything:
  // a block that fails here would stop halfway through printing. A wrong
  // attribute is code 303 with the converter's message; a value the
  // printer cannot print is 200 with one that names it.
  virtual bool CheckBlock(const TUnfiscal_Tag& block, TUFRresult& result) = 0;
  // Prints every item of the block; an absent block prints nothing.
  virtual bool PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) = 0;
  // One line of text in the printer's usual font on the receipt tape.
  virtual bool PrintLine(const std::string& utf8, TUFRresult& result) = 0;
};

// Prints a block placed before or after something when its Position says so.
bool PrintPlaced(TBlockPrinter& printer, const TUnfiscal_Tag& block, bool after,
                 TUFRresult& result);

}  // namespace tessan
