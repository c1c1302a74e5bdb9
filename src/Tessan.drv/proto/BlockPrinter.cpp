/*
 * Prints an Unfiscal block only when its placement matches the side being printed.
 */
#include "Tessan.drv/proto/BlockPrinter.h"

#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/UnfiscalTags.h"

namespace tessan {

bool PrintPlaced(TBlockPrinter& printer, const TUnfiscal_Tag& block, bool after,
                 TUFRresult& result) {
  // A block that is absent, or placed on the other side, counts as success without printing.
  if (block.IsAbsent()) return true;
  if ((block.ReadPosition() == kUnfAfter) != after) return true;
  return printer.PrintBlock(block, result);
}

}  // namespace tessan
