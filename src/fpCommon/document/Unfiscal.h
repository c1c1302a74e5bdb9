// TUnfiscal: the host's non-fiscal print document (and customer display
// text), root Unfiscal.
#pragma once

#include "fpCommon/document/BoundDocument.h"
#include "fpCommon/document/UnfiscalTags.h"

namespace tessan {

class TUnfiscal : public TBoundDocument<TUnfiscal_Tag> {
 public:
  // Never raises: errorText receives "Unfiscal xml loading syntax error:
  // ...", "Unfiscal xml root element is absent" or "Unfiscal xml root
  // element is not Unfiscal", or stays empty.
  TUnfiscal(std::string_view xml, std::string& errorText)
      : TBoundDocument(xml, errorText, "Unfiscal") {}
};

}  // namespace tessan
