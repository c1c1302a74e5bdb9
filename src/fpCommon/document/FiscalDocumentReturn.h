// The driver's XML replies: TFiscalDocumentReturn, what a fiscal document
// call hands back (marking check outcome, the new document's fiscal QR
// text, a stored document's TLV data), and TZReportData, the Z-report
// figures with their counters.
#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

namespace tessan {

class TFiscalDocumentReturn {
 public:
  // An empty FiscalDocumentReturn document.
  TFiscalDocumentReturn();
  TFiscalDocumentReturn(const TFiscalDocumentReturn&) = delete;
  TFiscalDocumentReturn& operator=(const TFiscalDocumentReturn&) = delete;

  // Appends <CheckMarkingInfo Result Message MarkSign/>. Result is "0".."3".
  void AddCheckMarkingInfo(const std::string& result, const std::string& message,
                           const std::string& markSign);
  // Appends <DocumentInfo GlobalId/>, GlobalId being the fiscal QR text.
  void AddDocumentInfo(const std::string& globalId);
  // Appends <DocumentData Form Format="TLVbase64" Value/>; value is the
  // document's TLV bytes already in Base64.
  void AddDocumentData(int64_t form, const std::string& value);

  std::string Text() const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node root_;
};

class TZReportData {
 public:
  // Sets each attribute on ZReportData, in this order, when its text is not empty.
  TZReportData(const std::string& posId, const std::string& zReportNumber,
               const std::string& cashInValue, const std::string& payCashValue,
               const std::string& payNonCashValue, const std::string& dayValue,
               const std::string& returnValue, const std::string& taxValue,
               const std::string& total);
  TZReportData(const TZReportData&) = delete;
  TZReportData& operator=(const TZReportData&) = delete;

  // Appends <CounterValue SourceID ValueKeyID Value/> to CounterValues,
  // which the first counter creates.
  void AddCounter(const std::string& sourceId, const std::string& valueKeyId,
                  const std::string& value);

  std::string Text() const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node root_;
  pugi::xml_node counters_;
};

}  // namespace tessan
