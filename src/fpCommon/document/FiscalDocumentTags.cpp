/*
 * Binds the fiscal document's root and its direct parts to their XML elements. Each constructor
 * declares the attributes it reads and binds its named children or repeated children. The root's
 * accessors return these bound children, with placeholders for absent ones where asked. FFD
 * lookups search bound TLVs by their numeric Tag, first directly under FFD, then inside each STLV.
 */
#include "fpCommon/document/FiscalDocumentTags.h"

#include "base/Errors.h"
#include "base/Text.h"

namespace tessan {
namespace {

// The Value of the TLV when its Tag is the number and it has a value.
const T_Attr* MatchingValue(const TTLV_Tag& tlv, int64_t tag) {
  // A TLV whose Tag differs is skipped even when it has a Value. A matching TLV without a Value
  // attribute yields nullptr, so the search goes on to the next one.
  if (tlv.Tag().AsInteger() != tag) return nullptr;
  return tlv.FindAttribute("Value");
}

}  // namespace

// All five children are optional in the binding. Their absence is only reported when an accessor
// is called without optional.
THeader_Tag::THeader_Tag(const TBinding& binding) : T_Tag(binding) {
  operator_.Bind(*this, "Operator");
  restaurant_.Bind(*this, "Restaurant");
  station_.Bind(*this, "Station");
  customProperties_.Bind(*this, "CustomProperties");
  unfiscal_.Bind(*this, "Unfiscal");
}

TFooter_Tag::TFooter_Tag(const TBinding& binding) : T_Tag(binding) {
  unfiscal_.Bind(*this, "Unfiscal");
}

TReport_Tag::TReport_Tag(const TBinding& binding) : T_Tag(binding) {
  // Only ReportType and Parameters can be read through Attribute. Any other attribute on a Report
  // element is ignored.
  DeclareAttributes({"ReportType", "Parameters"});
}

TGetData_Tag::TGetData_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"FiscDocNumber"});
}

TTLV_Tag::TTLV_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Tag", "Value"});
}

TSTLV_Tag::TSTLV_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Tag"});
  // The null container means the TLV elements sit directly under STLV, with no wrapping element.
  BindArray(tlvs_, *this, nullptr, "TLV");
}

TFFD_Tag::TFFD_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Code"});
  BindArray(tlvs_, *this, nullptr, "TLV");
  BindArray(stlvs_, *this, nullptr, "STLV");
}

// Example: with <TLV Tag="5" Value="a"/> directly under FFD and another Tag 5 inside an STLV,
// FindTag(5) returns "a", because direct TLVs win. FindTag(7, true, "x") with no Tag 7 returns a
// default attribute named TLV_Tag_7 holding "x".
const T_Attr& TFFD_Tag::FindTag(int64_t tag, bool optional, std::string_view def) const {
  for (const auto& tlv : tlvs_) {
    if (const T_Attr* value = MatchingValue(*tlv, tag)) return *value;
  }
  for (const auto& stlv : stlvs_) {
    for (const auto& tlv : stlv->TLVs()) {
      if (const T_Attr* value = MatchingValue(*tlv, tag)) return *value;
    }
  }
  if (!optional) {
    throw TException(Format("Required TLV Tag=\"%lld\" is missed", static_cast<long long>(tag)));
  }
  // The default is built by MakeDefault, so the reference stays valid after later default lookups
  // on this same FFD tag.
  return MakeDefault(Format("TLV_Tag_%lld", static_cast<long long>(tag)), def);
}

TFiscalDocument_Tag::TFiscalDocument_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"DocType", "Options"});
  header_.Bind(*this, "Header");
  footer_.Bind(*this, "Footer");
  invoice_.Bind(*this, "Invoice");
  linkReceipt_.Bind(*this, "LinkReceipt");
  receipt_.Bind(*this, "Receipt");
  report_.Bind(*this, "Report");
  ffd_.Bind(*this, "FFD");
  reason_.Bind(*this, "Reason");
  getData_.Bind(*this, "GetData");
  // The Payment elements sit directly under the root. They are separate from the Payments
  // container inside Receipt.
  BindArray(payments_, *this, nullptr, "Payment");
}

const TPayment_Tag& TFiscalDocument_Tag::Payment(bool optional) const {
  // The first Payment is taken in document order; any further Payment elements are reachable only
  // through Payments().
  if (!payments_.empty()) return *payments_.front();
  if (!optional) RaiseChildAbsent("Payment");
  // The placeholder is created once and then reused. Repeated optional calls return the same
  // absent tag, whose Path names Payment under this root.
  if (!paymentPlaceholder_)
    paymentPlaceholder_ = std::make_unique<TPayment_Tag>(TBinding::Absent("Payment", this));
  return *paymentPlaceholder_;
}

pugi::xml_node TFiscalDocument_Tag::RawTLVAttributes() const {
  // An absent root has no node to search. A present root without the element also yields an empty
  // node, because child() returns one.
  return IsAbsent() ? pugi::xml_node() : Node().child("RawTLVAttributes");
}

}  // namespace tessan
