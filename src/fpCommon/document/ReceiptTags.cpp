/*
 * Binds each receipt element to its XML node when it is built. Every constructor declares the
 * attributes it may read and binds children, either under a named container or directly. An item
 * also collects its CustomData nodes itself. Read helpers turn optional attributes into integers
 * with fixed defaults. SumToPay adds the discounts to an item's Value and refuses any sum that
 * does not fit 64 bits.
 */
#include "fpCommon/document/ReceiptTags.h"

#include "base/Errors.h"
#include "fpCommon/result/ResultCodes.h"

namespace tessan {

T_DiscBase_Tag::T_DiscBase_Tag(const TBinding& binding) : T_IdCodeNameValue_Tag(binding) {
  // These attributes are in addition to those declared by T_IdCodeNameValue_Tag, which is shared
  // by discounts, items and payments.
  DeclareAttributes({"Comment", "IsRounding"});
  BindArray(taxes_, *this, "Taxes", "Tax");
  unfiscal_.Bind(*this, "Unfiscal");
}

TPayment_Tag::TPayment_Tag(const TBinding& binding) : T_IdCodeNameValue_Tag(binding) {
  // Card and currency details are all optional text. Nothing here checks them against TypeIndex.
  DeclareAttributes({"TypeIndex", "ISOCode", "Rate", "OriginalValue", "CardNum", "AuthCode",
                     "PaymentSystem", "CardHolder", "RRN", "TerminalId"});
  unfiscal_.Bind(*this, "Unfiscal");
}

TBarcode_Tag::TBarcode_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Value", "Multiplier"});
}

TVoid_Tag::TVoid_Tag(const TBinding& binding) : T_IdCodeName_Tag(binding) {
  DeclareAttributes({"Quantity"});
}

TMarkingData_Tag::TMarkingData_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Value", "EstimatedStatus", "NoOnline"});
}

int64_t TMarkingData_Tag::ReadEstimatedStatus() const {
  // A missing EstimatedStatus reads as 255. Text that is not an integer raises whatever AsInteger
  // raises.
  return EstimatedStatus(true, "255").AsInteger();
}

int64_t TMarkingData_Tag::ReadNoOnline() const {
  // A missing NoOnline reads as 0.
  return NoOnline(true, "0").AsInteger();
}

TItem_Tag::TItem_Tag(const TBinding& binding) : T_IdCodeNameValue_Tag(binding) {
  DeclareAttributes({"Department", "DepartmentName", "Quantity", "PricePerOne", "PortionName",
                     "PriceToPay", "ForAdvance", "ItemKind", "PaymentKind", "QuantityUnitType",
                     "PartsPerPackage"});
  BindArray(discounts_, *this, "Discounts", "Discount");
  BindArray(discInfos_, *this, "DiscInfos", "DiscInfo");
  BindArray(taxes_, *this, "Taxes", "Tax");
  BindArray(barcodes_, *this, "Barcodes", "Barcode");
  BindArray(voids_, *this, "Voids", "Void");
  // An absent item has no node to read, so its CustomData stays empty.
  if (!IsAbsent()) {
    // Whatever the host puts there: every element and text node, by its name.
    for (const pugi::xml_node node : Node().child("CustomData").children()) {
      // Comments and processing instructions under CustomData are skipped. Text nodes are kept and
      // named "#text" or "#cdata-section" by T_Tag.
      if (node.type() == pugi::node_element || node.type() == pugi::node_pcdata ||
          node.type() == pugi::node_cdata) {
        customData_.push_back(std::make_unique<TItemCustomData_Tag>(TBinding::Bound(node, this)));
      }
    }
  }
  unfiscal_.Bind(*this, "Unfiscal");
  markingData_.Bind(*this, "MarkingData");
}

pugi::xml_node TItem_Tag::RawTLVAttributes() const {
  return IsAbsent() ? pugi::xml_node() : Node().child("RawTLVAttributes");
}

// Example: Value 10000 with discounts -1500 and 300 gives 8800. DiscInfos are not added, because
// their amounts are already included.
int64_t TItem_Tag::SumToPay() const {
  // A sum past 64 bits must not wrap to a plausible amount that the printer
  // would accept.
  int64_t sum = Value().AsInteger();
  for (const auto& discount : discounts_) {
    // The overflow check runs on each addition, so a run of huge discounts is refused at the first
    // step that leaves the int64 range.
    if (__builtin_add_overflow(sum, discount->Value().AsInteger(), &sum)) {
      throw TRefusal(kAssertInvalidXMLParams,
                     Path() + " - Value: the sum to pay with the discounts is out of range");
    }
  }
  return sum;
}

int64_t TItem_Tag::ReadQuantityUnitType() const {
  // A missing QuantityUnitType reads as 0.
  return QuantityUnitType(true, "0").AsInteger();
}

int64_t TItem_Tag::ReadPartsPerPackage() const {
  // A missing PartsPerPackage reads as 0.
  return PartsPerPackage(true, "0").AsInteger();
}

TOrder_Tag::TOrder_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Table", "Guests", "StartService", "Guid", "Name", "GlobalId"});
  operator_.Bind(*this, "Operator");
  seat_.Bind(*this, "Seat");
}

TDeletion_Tag::TDeletion_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"Time"});
  linkReceipt_.Bind(*this, "LinkReceipt");
  operator_.Bind(*this, "Operator");
}

TReceipt_Tag::TReceipt_Tag(const TBinding& binding) : T_Tag(binding) {
  DeclareAttributes({"DocNumber", "Guid", "LastBill", "Time", "TaxType"});
  // Order and Deletion are single optional children. The four arrays each come from their own
  // container element.
  order_.Bind(*this, "Order");
  deletion_.Bind(*this, "Deletion");
  BindArray(items_, *this, "Items", "Item");
  BindArray(discounts_, *this, "Discounts", "Discount");
  BindArray(discInfos_, *this, "DiscInfos", "DiscInfo");
  BindArray(payments_, *this, "Payments", "Payment");
}

}  // namespace tessan
