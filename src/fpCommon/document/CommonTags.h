// Element classes shared across the fiscal document: the code/name/id/value
// family, operators, numbered elements, the buyer's invoice, custom
// properties, linked receipts and taxes.
#pragma once

#include <string>
#include <string_view>

#include "fpCommon/document/Tag.h"

namespace tessan {

class T_CodeName_Tag : public T_Tag {
 public:
  explicit T_CodeName_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Name)
  TESSAN_TAG_ATTRIBUTE(Code)
};

class T_IdCodeName_Tag : public T_CodeName_Tag {
 public:
  explicit T_IdCodeName_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Id)
};

class T_IdCodeNameValue_Tag : public T_IdCodeName_Tag {
 public:
  explicit T_IdCodeNameValue_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Value)
};

class TOperator_Tag : public T_IdCodeName_Tag {
 public:
  explicit TOperator_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(TaxPayerIdNum)
};

class T_Number_Tag : public T_Tag {
 public:
  explicit T_Number_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Number)
};

class T_NumberName_Tag : public T_Number_Tag {
 public:
  explicit T_NumberName_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Name)
};

// The buyer of an invoice receipt.
class TInvoice_Tag : public T_Number_Tag {
 public:
  explicit TInvoice_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(INN)
  TESSAN_TAG_ATTRIBUTE(Name)
  TESSAN_TAG_ATTRIBUTE(Address)
  TESSAN_TAG_ATTRIBUTE(ExtraInfo)
  TESSAN_TAG_ATTRIBUTE(Comment)
  TESSAN_TAG_ATTRIBUTE(Time)
  TESSAN_TAG_ATTRIBUTE(Seller)
};

// One custom property: plain child elements Name and Data whose texts are used.
class TCustomProp_Tag : public T_Tag {
 public:
  explicit TCustomProp_Tag(const TBinding& binding);
  const T_Tag& Name(bool optional = false) const { return name_.Get(*this, optional); }
  const T_Tag& Data(bool optional = false) const { return data_.Get(*this, optional); }

 private:
  TChild<T_Tag> name_;
  TChild<T_Tag> data_;
};

class TCustomProperties_Tag : public T_Tag {
 public:
  explicit TCustomProperties_Tag(const TBinding& binding);
  const TArray<TCustomProp_Tag>& CustomProps() const { return props_; }

  // The Data text of the first CustomProp whose Name text, stripped of
  // leading and trailing characters up to code 32, equals name ignoring the
  // case of ASCII letters. Empty when none matches or Data is missing.
  std::string Find(std::string_view name) const;

 private:
  TArray<TCustomProp_Tag> props_;
};

// A receipt this one refers to (a return's original, a deleted receipt).
class TLinkReceipt_Tag : public T_Number_Tag {
 public:
  explicit TLinkReceipt_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(FiscalDocNum)
  TESSAN_TAG_ATTRIBUTE(Guid)
  TESSAN_TAG_ATTRIBUTE(GlobalFiscalId)
  const TCustomProperties_Tag& CustomProperties(bool optional = false) const {
    return customProperties_.Get(*this, optional);
  }

 private:
  TChild<TCustomProperties_Tag> customProperties_;
};

class TTax_Tag : public T_Tag {
 public:
  explicit TTax_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(TaxRateIndex)
  TESSAN_TAG_ATTRIBUTE(RateValue)
  TESSAN_TAG_ATTRIBUTE(TaxValue)
  TESSAN_TAG_ATTRIBUTE(TaxName)
  TESSAN_TAG_ATTRIBUTE(RateName)
};

}  // namespace tessan
