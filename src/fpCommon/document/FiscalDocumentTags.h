// The root of the fiscal document and its direct parts: header and footer,
// report requests, raw fiscal data tags (FFD), the reason of a document and
// the fiscal-data request.
#pragma once

#include <cstdint>
#include <string_view>

#include "fpCommon/document/ReceiptTags.h"

namespace tessan {

class THeader_Tag : public T_Tag {
 public:
  explicit THeader_Tag(const TBinding& binding);
  const TOperator_Tag& Operator(bool optional = false) const {
    return operator_.Get(*this, optional);
  }
  const T_CodeName_Tag& Restaurant(bool optional = false) const {
    return restaurant_.Get(*this, optional);
  }
  const T_IdCodeName_Tag& Station(bool optional = false) const {
    return station_.Get(*this, optional);
  }
  const TCustomProperties_Tag& CustomProperties(bool optional = false) const {
    return customProperties_.Get(*this, optional);
  }
  const TUnfiscal_Tag& Unfiscal(bool optional = false) const {
    return unfiscal_.Get(*this, optional);
  }

 private:
  TChild<TOperator_Tag> operator_;
  TChild<T_CodeName_Tag> restaurant_;
  TChild<T_IdCodeName_Tag> station_;
  TChild<TCustomProperties_Tag> customProperties_;
  TChild<TUnfiscal_Tag> unfiscal_;
};

class TFooter_Tag : public T_Tag {
 public:
  explicit TFooter_Tag(const TBinding& binding);
  const TUnfiscal_Tag& Unfiscal(bool optional = false) const {
    return unfiscal_.Get(*this, optional);
  }

 private:
  TChild<TUnfiscal_Tag> unfiscal_;
};

class TReport_Tag : public T_Tag {
 public:
  explicit TReport_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(ReportType)
  // "first;last" of a range report: two XML date-times for BriefByDate and
  // DetailByDate, two numbers for BriefByNumber.
  TESSAN_TAG_ATTRIBUTE(Parameters)
};

class TReason_Tag : public T_IdCodeName_Tag {
 public:
  using T_IdCodeName_Tag::T_IdCodeName_Tag;
};

class TGetData_Tag : public T_Tag {
 public:
  explicit TGetData_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(FiscDocNumber)
};

class TTLV_Tag : public T_Tag {
 public:
  explicit TTLV_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Tag)
  TESSAN_TAG_ATTRIBUTE(Value)
};

class TSTLV_Tag : public T_Tag {
 public:
  explicit TSTLV_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Tag)
  const TArray<TTLV_Tag>& TLVs() const { return tlvs_; }

 private:
  TArray<TTLV_Tag> tlvs_;
};

// Fiscal data tags the host gives by number (correction receipts, buyer's
// taxpayer number, additional receipt attribute ...).
class TFFD_Tag : public T_Tag {
 public:
  explicit TFFD_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Code)
  const TArray<TTLV_Tag>& TLVs() const { return tlvs_; }
  const TArray<TSTLV_Tag>& STLVs() const { return stlvs_; }

  // The Value of the first TLV whose Tag is the number: the TLVs directly
  // under FFD first, then those inside each STLV, in document order. A TLV
  // without Value does not count as a match. When none matches: with
  // optional, a default attribute "TLV_Tag_<n>" holding def (IsDefault()
  // tells the caller the tag was not given); without, the error
  // "Required TLV Tag="<n>" is missed". A TLV whose Tag is not an integer
  // raises the converter's error.
  const T_Attr& FindTag(int64_t tag, bool optional = false, std::string_view def = {}) const;

 private:
  TArray<TTLV_Tag> tlvs_;
  TArray<TSTLV_Tag> stlvs_;
};

class TFiscalDocument_Tag : public T_Tag {
 public:
  explicit TFiscalDocument_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(DocType)
  TESSAN_TAG_ATTRIBUTE(Options)

  const THeader_Tag& Header(bool optional = false) const { return header_.Get(*this, optional); }
  const TFooter_Tag& Footer(bool optional = false) const { return footer_.Get(*this, optional); }
  const TInvoice_Tag& Invoice(bool optional = false) const { return invoice_.Get(*this, optional); }
  const TLinkReceipt_Tag& LinkReceipt(bool optional = false) const {
    return linkReceipt_.Get(*this, optional);
  }
  const TReceipt_Tag& Receipt(bool optional = false) const { return receipt_.Get(*this, optional); }
  const TReport_Tag& Report(bool optional = false) const { return report_.Get(*this, optional); }
  const TFFD_Tag& FFD(bool optional = false) const { return ffd_.Get(*this, optional); }
  const TReason_Tag& Reason(bool optional = false) const { return reason_.Get(*this, optional); }
  const TGetData_Tag& GetData(bool optional = false) const { return getData_.Get(*this, optional); }
  // The first Payment directly under the root.
  const TPayment_Tag& Payment(bool optional = false) const;
  const TArray<TPayment_Tag>& Payments() const { return payments_; }
  // The document's raw fiscal attributes element (empty node when missing).
  pugi::xml_node RawTLVAttributes() const;

 private:
  TChild<THeader_Tag> header_;
  TChild<TFooter_Tag> footer_;
  TChild<TInvoice_Tag> invoice_;
  TChild<TLinkReceipt_Tag> linkReceipt_;
  TChild<TReceipt_Tag> receipt_;
  TChild<TReport_Tag> report_;
  TChild<TFFD_Tag> ffd_;
  TChild<TReason_Tag> reason_;
  TChild<TGetData_Tag> getData_;
  TArray<TPayment_Tag> payments_;
  // Made when first asked for, as a single child's placeholder is.
  mutable std::unique_ptr<TPayment_Tag> paymentPlaceholder_;
};

}  // namespace tessan
