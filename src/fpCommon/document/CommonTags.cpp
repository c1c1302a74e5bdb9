/*
 * Constructs the shared element classes. Each constructor runs its base's first and then declares
 * its own attributes, so T_IdCodeNameValue_Tag declares Name, Code, Id and Value in turn.
 * TCustomProp_Tag and TCustomProperties_Tag bind child elements rather than attributes.
 */
#include "fpCommon/document/CommonTags.h"

#include "base/Text.h"

namespace tessan {

T_CodeName_Tag::T_CodeName_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Name", "Code"});
}

T_IdCodeName_Tag::T_IdCodeName_Tag(const TBinding& binding) : T_CodeName_Tag(binding) {
  DeclareAttributes({"Id"});
}

T_IdCodeNameValue_Tag::T_IdCodeNameValue_Tag(const TBinding& binding) : T_IdCodeName_Tag(binding) {
  DeclareAttributes({"Value"});
}

TOperator_Tag::TOperator_Tag(const TBinding& binding) : T_IdCodeName_Tag(binding) {
  DeclareAttributes({"TaxPayerIdNum"});
}

T_Number_Tag::T_Number_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Number"});
}

T_NumberName_Tag::T_NumberName_Tag(const TBinding& binding) : T_Number_Tag(binding) {
  DeclareAttributes({"Name"});
}

TInvoice_Tag::TInvoice_Tag(const TBinding& binding) : T_Number_Tag(binding) {
  DeclareAttributes({"INN", "Name", "Address", "ExtraInfo", "Comment", "Time", "Seller"});
}

TCustomProp_Tag::TCustomProp_Tag(const TBinding& binding) : T_Tag(binding) {
  name_.Bind(*this, "Name");
  data_.Bind(*this, "Data");
}

TCustomProperties_Tag::TCustomProperties_Tag(const TBinding& binding) : T_Tag(binding) {
  BindArray(props_, *this, nullptr, "CustomProp");
}

std::string TCustomProperties_Tag::Find(std::string_view name) const {
  for (const auto& prop : props_) {
    // Only the Name text is trimmed, and the comparison ignores case for ASCII letters only. Both
    // children are fetched as optional, so a CustomProp lacking Name or Data does not raise.
    if (AsciiIEquals(TrimControl(prop->Name(true).TextContent()), name)) {
      return prop->Data(true).TextContent();
    }
  }
  // No match gives an empty string, the same as a match whose Data is empty.
  return {};
}

TLinkReceipt_Tag::TLinkReceipt_Tag(const TBinding& binding) : T_Number_Tag(binding) {
  DeclareAttributes({"FiscalDocNum", "Guid", "GlobalFiscalId"});
  // CustomProperties is a child element, not an attribute, so it is bound as a child alongside the
  // declared attributes.
  customProperties_.Bind(*this, "CustomProperties");
}

TTax_Tag::TTax_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"TaxRateIndex", "RateValue", "TaxValue", "TaxName", "RateName"});
}

}  // namespace tessan
