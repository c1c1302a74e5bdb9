// TFiscalDocument: the host's fiscal document (receipts, reports, cash
// movements, marking checks, fiscal-data requests), root FiscalDocument.
//
//   std::string error;
//   TFiscalDocument doc(xml, error);
//   if (!error.empty()) ... 303 with the text ...
//   switch (doc.Root().DocType().AsDocType()) ...
#pragma once

#include "fpCommon/document/BoundDocument.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/FiscalDocumentTags.h"

namespace tessan {

class TFiscalDocument : public TBoundDocument<TFiscalDocument_Tag> {
 public:
  // Never raises: errorText receives "FiscalDocument xml loading syntax
  // error: ...", "FiscalDocument xml root element is absent" or
  // "FiscalDocument xml root element is not FiscalDocument", or stays empty.
  TFiscalDocument(std::string_view xml, std::string& errorText)
      : TBoundDocument(xml, errorText, "FiscalDocument") {}
};

}  // namespace tessan
