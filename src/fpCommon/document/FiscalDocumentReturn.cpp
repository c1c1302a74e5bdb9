/*
 * Builds the driver's XML replies in memory with pugixml. TFiscalDocumentReturn starts as an empty
 * FiscalDocumentReturn root, and each Add call appends one child element in call order.
 * TZReportData fills its ZReportData root's attributes once, in the constructor, then adds
 * counters one by one. Text() serialises whatever has been built so far, so it can be called at
 * any point.
 */
#include "fpCommon/document/FiscalDocumentReturn.h"

#include "fpCommon/xml/Xml.h"

namespace tessan {

// root_ is set from doc_ in the initialiser list, so doc_ must stay declared before root_ in the
// class, or NewXmlDocument would get an unconstructed document.
TFiscalDocumentReturn::TFiscalDocumentReturn()
    : root_(NewXmlDocument(doc_, "FiscalDocumentReturn")) {}

void TFiscalDocumentReturn::AddCheckMarkingInfo(const std::string& result,
                                                const std::string& message,
                                                const std::string& markSign) {
  // Each call adds a new element. Calling it twice gives two CheckMarkingInfo siblings, not an
  // update of the first.
  pugi::xml_node info = root_.append_child("CheckMarkingInfo");
  info.append_attribute("Result") = result.c_str();
  info.append_attribute("Message") = message.c_str();
  info.append_attribute("MarkSign") = markSign.c_str();
}

void TFiscalDocumentReturn::AddDocumentInfo(const std::string& globalId) {
  // Like the other Add methods, this appends. Repeated calls produce several DocumentInfo
  // elements.
  root_.append_child("DocumentInfo").append_attribute("GlobalId") = globalId.c_str();
}

void TFiscalDocumentReturn::AddDocumentData(int64_t form, const std::string& value) {
  pugi::xml_node data = root_.append_child("DocumentData");
  // The cast picks pugixml's long long overload, so the full 64-bit form number is written as a
  // decimal integer.
  data.append_attribute("Form") = static_cast<long long>(form);
  data.append_attribute("Format") = "TLVbase64";
  data.append_attribute("Value") = value.c_str();
}

std::string TFiscalDocumentReturn::Text() const {
  return XmlText(doc_);
}

TZReportData::TZReportData(const std::string& posId, const std::string& zReportNumber,
                           const std::string& cashInValue, const std::string& payCashValue,
                           const std::string& payNonCashValue, const std::string& dayValue,
                           const std::string& returnValue, const std::string& taxValue,
                           const std::string& total)
    : root_(NewXmlDocument(doc_, "ZReportData")) {
  // The table fixes the attribute order. The pointers refer to the constructor's arguments and are
  // only used while those arguments are alive.
  const std::pair<const char*, const std::string*> fields[] = {
      {"POS_ID", &posId},
      {"ZReportNumber", &zReportNumber},
      {"CashInValue", &cashInValue},
      {"PayCashValue", &payCashValue},
      {"PayNonCashValue", &payNonCashValue},
      {"DayValue", &dayValue},
      {"ReturnValue", &returnValue},
      {"TaxValue", &taxValue},
      {"Total", &total},
  };
  for (const auto& [name, value] : fields) {
    // An empty argument leaves the attribute out entirely rather than writing Name="". So with
    // posId "" and zReportNumber "12", only ZReportNumber="12" appears.
    if (!value->empty()) root_.append_attribute(name) = value->c_str();
  }
}

void TZReportData::AddCounter(const std::string& sourceId, const std::string& valueKeyId,
                              const std::string& value) {
  // counters_ is an empty node, which tests false, until the first counter. That call creates the
  // single CounterValues container, and later calls reuse it.
  if (!counters_) counters_ = root_.append_child("CounterValues");
  pugi::xml_node counter = counters_.append_child("CounterValue");
  counter.append_attribute("SourceID") = sourceId.c_str();
  counter.append_attribute("ValueKeyID") = valueKeyId.c_str();
  counter.append_attribute("Value") = value.c_str();
}

std::string TZReportData::Text() const {
  return XmlText(doc_);
}

}  // namespace tessan
