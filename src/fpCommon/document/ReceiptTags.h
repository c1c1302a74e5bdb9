// Element classes of a receipt: items with their discounts, taxes, barcodes,
// voids, custom data and marking codes; payments; the order and deletion
// context of restaurant documents; the receipt itself.
#pragma once

#include <cstdint>

#include "fpCommon/document/CommonTags.h"
#include "fpCommon/document/UnfiscalTags.h"

namespace tessan {

// A discount (negative Value) or markup (positive Value).
class T_DiscBase_Tag : public T_IdCodeNameValue_Tag {
 public:
  // All binding happens in the constructor. The accessors below only hand out what was found then,
  // so they never reread the XML.
  explicit T_DiscBase_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Comment)
  TESSAN_TAG_ATTRIBUTE(IsRounding)
  const TArray<TTax_Tag>& Taxes() const { return taxes_; }
  // This is the same Unfiscal accessor as on items and payments. The discount's own element is
  // what gets searched.
  const TUnfiscal_Tag& Unfiscal(bool optional = false) const {
    return unfiscal_.Get(*this, optional);
  }

 private:
  // Filled only from Tax elements inside a Taxes container. It is empty when the container is
  // missing.
  TArray<TTax_Tag> taxes_;
  TChild<TUnfiscal_Tag> unfiscal_;
};

// This adds nothing to its base. Having a separate type keeps the Discounts and DiscInfos arrays
// from being mixed up.
class TDiscount_Tag : public T_DiscBase_Tag {
 public:
  using T_DiscBase_Tag::T_DiscBase_Tag;
};

// A discount shown for information; the amounts already contain it.
class TDiscInfo_Tag : public T_DiscBase_Tag {
 public:
  using T_DiscBase_Tag::T_DiscBase_Tag;
};

// A payment shares the id, code, name and Value attributes with items and discounts. It can appear
// both under a receipt's Payments container and directly under the document root.
class TPayment_Tag : public T_IdCodeNameValue_Tag {
 public:
  explicit TPayment_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(TypeIndex)  // payment type 1..16
  TESSAN_TAG_ATTRIBUTE(ISOCode)
  TESSAN_TAG_ATTRIBUTE(Rate)
  TESSAN_TAG_ATTRIBUTE(OriginalValue)
  TESSAN_TAG_ATTRIBUTE(CardNum)
  TESSAN_TAG_ATTRIBUTE(AuthCode)
  TESSAN_TAG_ATTRIBUTE(PaymentSystem)
  TESSAN_TAG_ATTRIBUTE(CardHolder)
  TESSAN_TAG_ATTRIBUTE(RRN)
  TESSAN_TAG_ATTRIBUTE(TerminalId)
  const TUnfiscal_Tag& Unfiscal(bool optional = false) const {
    // The lookup searches the Payment element's own children.
    return unfiscal_.Get(*this, optional);
  }

 private:
  // Bound once in the constructor, under the name Unfiscal.
  TChild<TUnfiscal_Tag> unfiscal_;
};

// Both attributes are kept as text. Any conversion, such as Multiplier to a number, is left to the
// caller.
class TBarcode_Tag : public T_Tag {
 public:
  explicit TBarcode_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Value)
  TESSAN_TAG_ATTRIBUTE(Multiplier)
};

// Any child node of an item's CustomData: its name and text only.
class TItemCustomData_Tag : public T_Tag {
 public:
  using T_Tag::T_Tag;
};

// Adds only Quantity to the shared id, code and name attributes.
class TVoid_Tag : public T_IdCodeName_Tag {
 public:
  explicit TVoid_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Quantity)
};

// The raw attribute accessors return the text as given. The Read helpers apply a default when the
// attribute is missing and convert to an integer.
class TMarkingData_Tag : public T_Tag {
 public:
  // Declares Value, EstimatedStatus and NoOnline. No other attribute of MarkingData can be read.
  explicit TMarkingData_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Value)  // the marking code in Base64
  TESSAN_TAG_ATTRIBUTE(EstimatedStatus)
  TESSAN_TAG_ATTRIBUTE(NoOnline)
  int64_t ReadEstimatedStatus() const;  // default "255"
  // Reads NoOnline as optional with default "0", so a missing attribute never raises.
  int64_t ReadNoOnline() const;         // default "0"
};

// An item collects the pieces that make up one sold line: its discounts, taxes, barcodes, voids,
// free-form custom data and marking code, each bound once at construction.
class TItem_Tag : public T_IdCodeNameValue_Tag {
 public:
  // Builds every array and child eagerly. An item with many Barcodes or Voids costs its binding
  // work up front.
  explicit TItem_Tag(const TBinding& binding);
  TESSAN_TAG_ATTRIBUTE(Department)
  TESSAN_TAG_ATTRIBUTE(DepartmentName)
  TESSAN_TAG_ATTRIBUTE(Quantity)     // thousandths of a unit
  TESSAN_TAG_ATTRIBUTE(PricePerOne)  // kopecks
  TESSAN_TAG_ATTRIBUTE(PortionName)
  TESSAN_TAG_ATTRIBUTE(PriceToPay)
  TESSAN_TAG_ATTRIBUTE(ForAdvance)
  TESSAN_TAG_ATTRIBUTE(ItemKind)
  TESSAN_TAG_ATTRIBUTE(PaymentKind)
  TESSAN_TAG_ATTRIBUTE(QuantityUnitType)
  TESSAN_TAG_ATTRIBUTE(PartsPerPackage)

  const TArray<TDiscount_Tag>& Discounts() const { return discounts_; }
  // DiscInfos are informational and are left out of SumToPay.
  const TArray<TDiscInfo_Tag>& DiscInfos() const { return discInfos_; }
  const TArray<TTax_Tag>& Taxes() const { return taxes_; }
  // Filled from Barcode elements inside a Barcodes container.
  const TArray<TBarcode_Tag>& Barcodes() const { return barcodes_; }
  // Filled from Void elements inside a Voids container.
  const TArray<TVoid_Tag>& Voids() const { return voids_; }
  // Holds element and text nodes alike. A text node's name is "#text" or "#cdata-section", and its
  // text is the node's value.
  const TArray<TItemCustomData_Tag>& CustomData() const { return customData_; }
  const TUnfiscal_Tag& Unfiscal(bool optional = false) const {
    // Searches only this item's element for Unfiscal.
    return unfiscal_.Get(*this, optional);
  }
  const TMarkingData_Tag& MarkingData(bool optional = false) const {
    // Callers that must not fail on a missing MarkingData can test HasMarkingData() first or pass
    // optional.
    return markingData_.Get(*this, optional);
  }
  // The check goes through Present(), so testing for a marking code needs neither the optional
  // flag nor an exception.
  bool HasMarkingData() const { return markingData_.Present() != nullptr; }
  // The item's raw fiscal attributes element (empty node when missing).
  pugi::xml_node RawTLVAttributes() const;

  // The sum to pay in kopecks: Value plus the Value of every Discount.
  int64_t SumToPay() const;
  // Both helpers read the attribute as optional with default "0", so a missing value and an
  // explicit 0 cannot be told apart.
  int64_t ReadQuantityUnitType() const;  // default "0"
  int64_t ReadPartsPerPackage() const;   // default "0"

 private:
  // Summed into SumToPay, in document order.
  TArray<TDiscount_Tag> discounts_;
  TArray<TDiscInfo_Tag> discInfos_;
  TArray<TTax_Tag> taxes_;
  TArray<TBarcode_Tag> barcodes_;
  TArray<TVoid_Tag> voids_;
  // Built by hand in the constructor rather than by BindArray, because the child names under
  // CustomData vary.
  TArray<TItemCustomData_Tag> customData_;
  TChild<TUnfiscal_Tag> unfiscal_;
  // Bound after CustomData, under the name MarkingData.
  TChild<TMarkingData_Tag> markingData_;
};

// Holds the restaurant order context of a receipt: table, guests, service start and identifiers,
// plus its own Operator and Seat.
class TOrder_Tag : public T_Tag {
 public:
  explicit TOrder_Tag(const TBinding& binding);
  // All six Order attributes are kept as text. Numbers such as Table or Guests are converted only
  // by the caller.
  TESSAN_TAG_ATTRIBUTE(Table)
  TESSAN_TAG_ATTRIBUTE(Guests)
  TESSAN_TAG_ATTRIBUTE(StartService)
  TESSAN_TAG_ATTRIBUTE(Guid)
  TESSAN_TAG_ATTRIBUTE(Name)
  TESSAN_TAG_ATTRIBUTE(GlobalId)
  const TOperator_Tag& Operator(bool optional = false) const {
    // This Operator is a TOperator_Tag, as in the header. The Deletion context uses a different
    // type under the same name.
    return operator_.Get(*this, optional);
  }
  // Seat is a number-and-name child of the order.
  const T_NumberName_Tag& Seat(bool optional = false) const { return seat_.Get(*this, optional); }

 private:
  // Bound under the name Operator on the Order element.
  TChild<TOperator_Tag> operator_;
  // Bound under the name Seat on the Order element.
  TChild<T_NumberName_Tag> seat_;
};

// Describes a receipt deletion: when it happened, the receipt it links to and the operator who did
// it.
class TDeletion_Tag : public T_Tag {
 public:
  explicit TDeletion_Tag(const TBinding& binding);
  // Time is kept as text.
  TESSAN_TAG_ATTRIBUTE(Time)
  const TLinkReceipt_Tag& LinkReceipt(bool optional = false) const {
    // Searches the Deletion element, not the root's LinkReceipt.
    return linkReceipt_.Get(*this, optional);
  }
  // The return type is T_CodeName_Tag, not TOperator_Tag. Code written for the header's or order's
  // Operator does not carry over unchanged.
  const T_CodeName_Tag& Operator(bool optional = false) const {
    return operator_.Get(*this, optional);
  }

 private:
  // Bound under the name LinkReceipt on Deletion.
  TChild<TLinkReceipt_Tag> linkReceipt_;
  // Bound under the name Operator on Deletion.
  TChild<T_CodeName_Tag> operator_;
};

// The receipt holds the items, receipt-level discounts and payments under their own containers,
// together with its optional order and deletion context.
class TReceipt_Tag : public T_Tag {
 public:
  // Declares DocNumber, Guid, LastBill, Time and TaxType, and binds all children at once.
  explicit TReceipt_Tag(const TBinding& binding);
  // DocNumber, Guid, LastBill and Time are kept as text.
  TESSAN_TAG_ATTRIBUTE(DocNumber)
  TESSAN_TAG_ATTRIBUTE(Guid)
  TESSAN_TAG_ATTRIBUTE(LastBill)
  TESSAN_TAG_ATTRIBUTE(Time)
  TESSAN_TAG_ATTRIBUTE(TaxType)  // taxation system 0..5

  const TOrder_Tag& Order(bool optional = false) const { return order_.Get(*this, optional); }
  // Deletion is present only for a deleted receipt. Asking for it without optional on another
  // receipt raises an error.
  const TDeletion_Tag& Deletion(bool optional = false) const {
    return deletion_.Get(*this, optional);
  }
  // Items come from Item elements inside the Items container, in document order.
  const TArray<TItem_Tag>& Items() const { return items_; }
  // The receipt's own discounts: the rounding of the total.
  const TArray<TDiscount_Tag>& Discounts() const { return discounts_; }
  // Informational only; these amounts are already contained in the totals.
  const TArray<TDiscInfo_Tag>& DiscInfos() const { return discInfos_; }
  // Only the Payments container inside Receipt is read here. Payment elements placed directly
  // under the document root are read by TFiscalDocument_Tag instead.
  const TArray<TPayment_Tag>& Payments() const { return payments_; }

 private:
  // Bound under the name Order.
  TChild<TOrder_Tag> order_;
  // Bound under the name Deletion.
  TChild<TDeletion_Tag> deletion_;
  // Each item does its own binding as it is built.
  TArray<TItem_Tag> items_;
  // Read from the receipt's Discounts container. Item discounts are not included.
  TArray<TDiscount_Tag> discounts_;
  // Read from the receipt's DiscInfos container.
  TArray<TDiscInfo_Tag> discInfos_;
  // Read from the receipt's Payments container.
  TArray<TPayment_Tag> payments_;
};

}  // namespace tessan
