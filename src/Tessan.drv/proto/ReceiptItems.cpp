/*
 * Implements the item side of a receipt, working from each item's own attributes: CheckItem
 * refuses an item before the receipt is opened, ItemKindOf settles the kind the printer is given,
 * and RegisterItem turns an item into one or two registrations. RegisterItem compares price times
 * quantity with the sum to pay and splits the item when they differ by more than a kopeck.
 * RegisterPosition settles the marking check first, then sends the registration command, then the
 * attributes bound to that position, and finally assigns the marking code. That order matters
 * because attributes go to the position just registered. Each registered sum is added to the
 * caller's running total.
 */
#include "Tessan.drv/proto/ReceiptItems.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/decoder/NameTables.h"
#include "Tessan.drv/proto/BlockPrinter.h"
#include "Tessan.drv/proto/Marking.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/document/ReceiptTags.h"
#include "fpCommon/fiscal/ItemSplit.h"
#include "fpCommon/fiscal/TlvPack.h"
#include "fpCommon/fiscal/TlvTag.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// Item kinds of marked goods: with and without a code checked online.
constexpr int64_t kKindMarkedExcise = 31;
constexpr int64_t kKindMarked = 33;
constexpr int64_t kKindGoods = 1;
constexpr int64_t kKindExcise = 2;
constexpr int64_t kKindPayment = 10;
// Kinds from this value on exist only from FFD 1.2; below it ItemKindOf maps 30 and 31 to excise
// goods (2) and every other such kind to goods (1).
constexpr int64_t kFirstKindOfFfd12 = 27;

// Payment methods (tag 1214): full payment, and prepayment.
constexpr int64_t kFullPayment = 4;
// The default payment method becomes this prepayment value when ForAdvance is non-zero, and
// kFullPayment otherwise.
constexpr int64_t kAdvance = 3;

// The tax byte of the item operation by the host's tax index: single rates
// of the printer's table, and from index 7 the rates the firmware may lack.
constexpr std::array<uint8_t, 13> kTaxBytes = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                                               0x81, 0x82, 0x84, 0x88, 0x90, 0xA0};
// Indices 7..10 need the firmware's vat57Supported flag and 11..12 its vat22Supported flag;
// CheckItem refuses any index outside 0..12, so the table lookup in RegisterPosition stays in
// range.
constexpr int64_t kFirstVat57Index = 7;
constexpr int64_t kFirstVat22Index = 11;

using layout::MarkingAssignRequest;
using layout::MarkingConfirmRequest;
using layout::OperationRequest;

// Fiscal data tags of an item.
constexpr uint32_t kItemRoot = 1059;
constexpr uint32_t kMarkingCodeTag = 1162;
constexpr uint32_t kIndustryAttributeTag = 1260;
constexpr uint32_t kAgentDataTag = 1223;
constexpr uint32_t kItemAttributeTag = 1191;
// The measure tag is sent for every position from FFD 1.2 on; the two package tags go only with an
// accepted marking code and a non-zero parts count.
constexpr uint16_t kMeasureTag = 2108;
constexpr uint16_t kPackageUnitsTag = 1293;
constexpr uint16_t kPackagePartsTag = 1294;

// The check answer that leaves a marking code unaccepted.
constexpr int32_t kMarkingCheckFailed = 2;
// FF69: the cashier accepts the checked code.
constexpr uint8_t kAcceptCode = 0x01;
// FF67: the code was not checked online.
constexpr uint8_t kOfflineCode = 0xFF;

// Quantity is in thousandths so that quantity times price divided by 1000 gives kopecks: 1.5 kg at
// 10.00 is 1500 x 1000 / 1000 = 1500 kopecks.
struct Position {
  int64_t quantity;  // thousandths
  int64_t price;     // kopecks
  int64_t sum;       // kopecks
};

// Splits the absolute value so that the remainder is never negative: -1500 gives "-1.500" and 250
// gives "0.250".
std::string QuantityText(int64_t thousandths) {
  const uint64_t m = static_cast<uint64_t>(std::llabs(thousandths));
  return Format("%s%llu.%03llu", thousandths < 0 ? "-" : "",
                static_cast<unsigned long long>(m / 1000),
                static_cast<unsigned long long>(m % 1000));
}

// Only the first tax of the item counts; -1 stands for an item without taxes.
int64_t TaxIndexOf(const TItem_Tag& item) {
  return item.Taxes().empty() ? -1 : item.Taxes().front()->TaxRateIndex().AsInteger();
}

// Marking data is ignored below FFD 1.2, so such an item registers as an unmarked one.
bool IsMarked(TPrinter& printer, const TItem_Tag& item) {
  return printer.Settings().ffdVersion >= kFfd12 && item.HasMarkingData();
}

// A positive discount value is written as a markup and a negative one as a discount, followed by
// both positions as quantity x price = sum.
void LogSplit(TPrinter& printer, const TItem_Tag& item, const Position& first,
              const Position& second) {
  std::string text = Format("Позиция \"%s\"", item.Name(true).AsUTF8().c_str());
  text += "\r\n  " + MoneyText(item.Value().AsInteger()) + " руб";
  for (const auto& discount : item.Discounts()) {
    const int64_t value = discount->Value().AsInteger();
    text += (value > 0 ? " + Наценка " : " - Скидка ") + MoneyText(std::llabs(value));
  }
  text += "\r\n  разделена на две позиции по причинам округления:";
  for (const Position& p : {first, second}) {
    text += Format("\r\n  %s x %s = %s", QuantityText(p.quantity).c_str(),
                   MoneyText(p.price).c_str(), MoneyText(p.sum).c_str());
  }
  printer.Log().Write(kLogDevice, text);
}

// The item attributes that do not go out with the others: the marking code
// of a marked item, the industry attribute before format 1.2 and the
// additional attribute from 1.2 on.
bool SentElsewhere(uint32_t tag, bool marked, uint8_t ffd) {
  return (tag == kMarkingCodeTag && marked) || (tag == kIndustryAttributeTag && ffd < kFfd12) ||
         (tag == kItemAttributeTag && ffd >= kFfd12);
}

// A structure child by child.
bool SendChildren(TPrinter& printer, const TTLVtag& attribute, TUFRresult& result) {
  // Each child goes as an attribute of its own; the first failure stops the loop, and children
  // already sent stay with the position.
  for (const TTLVtagPtr& child : attribute.Children()) {
    if (!printer.SendOperationAttribute(static_cast<uint16_t>(child->Tag()), child->Encode(true),
                                        result)) {
      return false;
    }
  }
  return true;
}

// A structure whole, with its plain children; a structure inside it is
// left out.
bool SendStructure(TPrinter& printer, const TTLVtag& attribute, TUFRresult& result) {
  // Nested STLV children are logged and dropped, and the remaining children's TLV encodings are
  // joined into one value under the structure's tag.
  const uint32_t tag = attribute.Tag();
  std::string value;
  for (const TTLVtagPtr& child : attribute.Children()) {
    if (child->Type() == kTlvSTLV) {
      printer.Log().Writef(kLogWarning, "skip STLV subtag %u for tag %u", child->Tag(), tag);
      continue;
    }
    value += child->EncodeTLV();
  }
  return printer.SendOperationAttribute(static_cast<uint16_t>(tag), value, result);
}

// The item's own fiscal attributes, each sent bound to the position just
// registered. A structure goes whole with its plain children; the agent
// and industry structures go child by child.
bool SendItemAttributes(TPrinter& printer, const TItem_Tag& item, bool marked, TUFRresult& result) {
  // Only the direct children of the rebuilt 1059 tree are walked; how deeper levels are sent is
  // decided per child below.
  const TTLVtagPtr root = BuildTLVTree(kItemRoot, item.RawTLVAttributes());
  const uint8_t ffd = printer.Settings().ffdVersion;
  for (const TTLVtagPtr& attribute : root->Children()) {
    const uint32_t tag = attribute->Tag();
    if (SentElsewhere(tag, marked, ffd)) continue;
    bool sent = false;
    if (attribute->Type() != kTlvSTLV) {
      sent = printer.SendOperationAttribute(static_cast<uint16_t>(tag), attribute->Encode(true),
                                            result);
    } else if (tag == kAgentDataTag || tag == kIndustryAttributeTag) {
      sent = SendChildren(printer, *attribute, result);
    } else {
      sent = SendStructure(printer, *attribute, result);
    }
    if (!sent) return false;
  }
  return true;
}

// The department and the payment method of an item, checked with its kind
// against what the registration command carries.
bool PositionCodes(const TItem_Tag& item, int64_t kind, int64_t& department, int64_t& method,
                   TUFRresult& result) {
  // The department defaults to 0 and must lie in 0..16.
  department = item.Department(true, "0").AsInteger();
  const bool hasKind = !item.ItemKind(true).IsDefault();
  const int64_t advance = item.ForAdvance(true, "0").AsInteger();
  const int64_t defaultMethod = advance != 0 ? kAdvance : kFullPayment;
  // PaymentKind is read only when the item gives an ItemKind; otherwise the default applies, for
  // example 3 when ForAdvance is 1.
  method =
      hasKind ? item.PaymentKind(true, std::to_string(defaultMethod)).AsInteger() : defaultMethod;
  return TPrinter::CheckLimits("Department", department, 0, 16, result) &&
         TPrinter::CheckLimits("ItemKind", kind, 0, 255, result) &&
         TPrinter::CheckLimits("PaymentKind", method, 0, 255, result);
}

bool RegisterPosition(TPrinter& printer, const TItem_Tag& item, int64_t kind, uint8_t operation,
                      const Position& position, int64_t& registered, TUFRresult& result) {
  // When the code may go offline it is accepted without a check. Otherwise the online check must
  // not answer 2, and the confirmation must be sent before the position is registered. A failed
  // confirmation fails the whole item, while a refused check still registers the item, only
  // without its code.
  const bool marked = IsMarked(printer, item);
  const int64_t parts = item.ReadPartsPerPackage();
  bool accepted = false;
  if (marked) {
    const TMarkingData_Tag& marking = item.MarkingData();
    if (marking.ReadNoOnline() != 0) {
      accepted = true;
    } else if (CheckMarkingOnline(printer, item).code != kMarkingCheckFailed) {
      if (!printer.Execute(
              Request<MarkingConfirmRequest>().Set<MarkingConfirmRequest::Decision>(kAcceptCode),
              result)) {
        return false;
      }
      accepted = true;
    }
  }

  int64_t department = 0;
  int64_t method = 0;
  if (!PositionCodes(item, kind, department, method, result)) return false;
  const int64_t taxIndex = TaxIndexOf(item);
  // An item without taxes gets tax byte 0, but CheckItem refuses such an item before this is
  // reached.
  const uint8_t taxByte = taxIndex >= 0 ? kTaxBytes[static_cast<size_t>(taxIndex)] : 0;
  // A part of a package: one position of one unit whose price is the
  // position's sum, discounts included; the printer checks that price times
  // quantity gives the sum.
  const bool part = parts > 0;
  // For a part of a package the quantity is 1000, one unit, and the price is the sum. For example,
  // 2 pieces totalling 1990 kopecks go as 1.000 x 19.90.
  if (!printer.Execute(Request<OperationRequest>()
                           .Set<OperationRequest::Type>(operation)
                           .Set<OperationRequest::Quantity>(part ? 1000 : position.quantity)
                           .Set<OperationRequest::Price>(part ? position.sum : position.price)
                           .Set<OperationRequest::Sum>(position.sum)
                           .Set<OperationRequest::Tax>(field::kPrinterComputes)
                           .Set<OperationRequest::TaxRate>(taxByte)
                           .Set<OperationRequest::Department>(department)
                           .Set<OperationRequest::PaymentMethod>(method)
                           .Set<OperationRequest::ItemKind>(kind)
                           .Set<OperationRequest::Name>(item.Name(true).AsUTF8()),
                       result)) {
    return false;
  }
  // The sum is counted as soon as the printer accepts the registration, so it is already added if
  // an attribute send fails afterwards.
  registered += position.sum;

  if (!SendItemAttributes(printer, item, marked, result)) return false;
  if (printer.Settings().ffdVersion >= kFfd12 &&
      !printer.SendOperationAttribute(kMeasureTag, PackByte(item.ReadQuantityUnitType()), result)) {
    return false;
  }
  if (marked && accepted) {
    if (parts > 0) {
      // Whole units only: a quantity of 2500 sends 2.
      if (!printer.SendOperationAttribute(kPackageUnitsTag, PackUInt64(position.quantity / 1000),
                                          result) ||
          !printer.SendOperationAttribute(kPackagePartsTag, PackUInt64(parts), result)) {
        return false;
      }
    }
    const TMarkingData_Tag& marking = item.MarkingData();
    const std::string code = marking.Value().AsBase64();
    std::string sent = code;
    // The offline marker byte is appended to the text sent, while CodeLength stays the length of
    // the code without it.
    if (marking.ReadNoOnline() != 0) sent += static_cast<char>(kOfflineCode);
    // The answer goes to the printer's own result and is not checked, so a failed assignment does
    // not fail the item's registration.
    printer.Execute(Request<MarkingAssignRequest>()
                        .Set<MarkingAssignRequest::CodeLength>(code.size())
                        .Set<MarkingAssignRequest::Code>(sent),
                    printer.OwnResult());
  }
  return true;
}

}  // namespace

std::string PrintedItemKindName(int64_t kind) {
  // Kinds of zero or below are never looked up; they, like kinds without a table name, get the
  // numbered fallback text.
  const char* name = kind > 0 ? ItemKindName(static_cast<uint64_t>(kind)) : nullptr;
  return name != nullptr ? name
                         : Format("Признак предмета расчёта: %lld", static_cast<long long>(kind));
}

// With no ItemKind the kind is goods (1), or payment (10) when ForAdvance is non-zero; mapping for
// old FFD versions comes after that choice.
int64_t ItemKindOf(TPrinter& printer, const TItem_Tag& item) {
  const T_Attr& given = item.ItemKind(true);
  int64_t kind = kKindGoods;
  if (!given.IsDefault()) {
    kind = given.AsInteger();
  } else if (item.ForAdvance(true, "0").AsInteger() != 0) {
    kind = kKindPayment;
  }
  const uint8_t ffd = printer.Settings().ffdVersion;
  if (ffd < kFfd12 && kind >= kFirstKindOfFfd12) {
    const int64_t mapped = kind == 30 || kind == kKindMarkedExcise ? kKindExcise : kKindGoods;
    printer.Log().Writef(kLogWarning,
                         "FFD version %s (<= %s) supported ItemKind [1..26], so ItemKind %lld -> "
                         "%lld",
                         FfdVersionName(ffd), "1.1", static_cast<long long>(kind),
                         static_cast<long long>(mapped));
    kind = mapped;
  }
  return kind;
}

// Uses the first tax only, as TaxIndexOf does; an item without taxes gives -1 and so false.
bool HasTwentyPercentRate(const TItem_Tag& item) {
  const int64_t index = TaxIndexOf(item);
  return index == 1 || index == 5;
}

bool CheckItem(TPrinter& printer, const TItem_Tag& item, TUFRresult& result) {
  const std::string name = item.Name(true).AsUTF8();
  if (item.HasMarkingData()) {
    const T_Attr& given = item.ItemKind(true);
    // An item without a kind counts as kind 0, which the check below refuses.
    const int64_t kind = given.IsDefault() ? 0 : given.AsInteger();
    if (kind != kKindMarkedExcise && kind != kKindMarked) {
      std::string text = Format("Нужен тип товара \"%s\" или \"%s\" у маркированного блюда",
                                PrintedItemKindName(kKindMarkedExcise).c_str(),
                                PrintedItemKindName(kKindMarked).c_str());
      text += given.IsDefault() ? " (не указан)"
                                : Format(" (указан \"%s\")", PrintedItemKindName(kind).c_str());
      result.Set(kLogicError, text + " \"" + name + "\"");
      return false;
    }
  }
  if (!CheckFractionalQuantity(printer, item, result)) return false;
  // A negative price or sum would reach the printer as a huge unsigned
  // amount; a discount larger than the item is the usual cause.
  const int64_t price = item.PricePerOne().AsInteger();
  // The checks run in this order, so the first failing one sets the result: marking kind,
  // fractional quantity, price, quantity, sum, overflow, unit type, tax presence, tax index,
  // firmware support.
  const int64_t quantity = item.Quantity().AsInteger();
  const int64_t sum = item.SumToPay();
  if (price < 0) {
    result.Set(kLogicError, Format("Отрицательная цена %s в позиции чека \"%s\"",
                                   MoneyText(price).c_str(), name.c_str()));
    return false;
  }
  if (quantity <= 0) {
    result.Set(kLogicError, Format("Количество %s в позиции чека \"%s\" должно быть больше нуля",
                                   QuantityText(quantity).c_str(), name.c_str()));
    return false;
  }
  if (sum < 0) {
    result.Set(kLogicError, Format("Отрицательная сумма %s в позиции чека \"%s\": скидки больше "
                                   "стоимости",
                                   MoneyText(sum).c_str(), name.c_str()));
    return false;
  }
  // Amounts so large that price times quantity, or the sum in the split's
  // scale, leave 64 bits would wrap into plausible values.
  int64_t priced = 0;
  int64_t scaled = 0;
  // These overflow checks are what allow RegisterItem to multiply price by quantity and sum by
  // 1000 without checking again.
  if (__builtin_mul_overflow(price, quantity, &priced) ||
      __builtin_mul_overflow(sum, int64_t{1000}, &scaled)) {
    result.Set(kAssertInvalidXMLParams, "Слишком большая сумма в позиции чека " + name);
    return false;
  }
  if (!TPrinter::CheckLimits("QuantityUnitType", item.ReadQuantityUnitType(), 0, 255, result)) {
    return false;
  }
  if (item.Taxes().empty()) {
    result.Set(kAssertInvalidXMLParams, "Нет налогов в позиции чека " + name);
    return false;
  }
  const int64_t tax = TaxIndexOf(item);
  // The index must select an entry of kTaxBytes, that is 0..12.
  if (tax < 0 || tax >= static_cast<int64_t>(kTaxBytes.size())) {
    result.Set(kLogicError, Format("Неподдерживаемый фискальный налоговый индекс %lld в позиции "
                                   "чека %s",
                                   static_cast<long long>(tax), name.c_str()));
    return false;
  }
  const PrinterSettings& settings = printer.Settings();
  // Indices 7..10 need the 5%/7% support and 11..12 the 22% support.
  if (tax >= kFirstVat57Index && tax < kFirstVat22Index && !settings.vat57Supported) {
    result.Set(kLogicError,
               "Прошивка ККТ не поддерживает работу с НДС 5% и 7%, обратитесь в техподдержку "
               "вашего ККТ");
    return false;
  }
  if (tax >= kFirstVat22Index && !settings.vat22Supported) {
    result.Set(kLogicError,
               "Прошивка ККТ не поддерживает работу с НДС 22% и 22/122, обратитесь в "
               "техподдержку вашего ККТ");
    return false;
  }
  return true;
}

bool RegisterItem(TPrinter& printer, const TItem_Tag& item, int64_t kind, uint8_t operation,
                  int64_t& registered, TUFRresult& result) {
  const int64_t quantity = item.Quantity().AsInteger();
  const int64_t price = item.PricePerOne().AsInteger();
  const int64_t sum = item.SumToPay();
  // The printer computes each position's sum from price and quantity: a
  // difference of more than one kopeck needs two positions. The item checks
  // made sure the products fit 64 bits.
  int64_t difference = 0;
  // The difference is in thousandths of a kopeck. Price 3333 at 3000 against sum 10000 gives
  // 9999000 - 10000000 = -1000, which stays one position. Price 100 at 1500 against sum 140 gives
  // 150000 - 140000 = 10000, which is split. An overflowing difference is pinned to INT64_MAX so
  // that it forces a split.
  if (__builtin_sub_overflow(price * quantity, sum * 1000, &difference)) difference = INT64_MAX;
  if (difference >= -1000 && difference <= 1000) {
    return RegisterPosition(printer, item, kind, operation, {quantity, price, sum}, registered,
                            result);
  }

  // Each position's sum is its quantity times price in thousandths, rounded half up to kopecks by
  // the +500 before dividing by 1000.
  const TItemSplit split = SplitItem(sum * 1000, quantity);
  const Position first{split.quantity1, split.price1,
                       (split.quantity1 * split.price1 + 500) / 1000};
  const Position second{split.quantity2, split.price2,
                        (split.quantity2 * split.price2 + 500) / 1000};
  // A split with no second quantity registers the first position alone and is not logged.
  if (split.quantity2 > 0) LogSplit(printer, item, first, second);
  if (!RegisterPosition(printer, item, kind, operation, first, registered, result)) return false;
  return split.quantity2 <= 0 ||
         RegisterPosition(printer, item, kind, operation, second, registered, result);
}

bool PrintDiscountLine(TPrinter& printer, TBlockPrinter& blocks, const T_DiscBase_Tag& discount,
                       TUFRresult& result) {
  const TUnfiscal_Tag& unfiscal = discount.Unfiscal(true);
  if (!PrintPlaced(blocks, unfiscal, false, result)) return false;
  const std::string value = MoneyText(discount.Value().AsInteger());
  std::string name = PrintableText(discount.Name(true).AsUTF8());
  const int32_t width = printer.Settings().lineLength;
  std::string line;
  // With a known width the value is right-aligned. For width 32 and value "10.00", room is 26: the
  // name is cut to 26 characters and padded so that the line is exactly 32 characters. Without
  // that room the name and value are joined by one space.
  if (width > 0 && static_cast<size_t>(width) > value.size()) {
    const size_t room = static_cast<size_t>(width) - value.size() - 1;
    if (name.size() > room) name.resize(room);
    line = name + std::string(room - name.size() + 1, ' ') + value;
  } else {
    line = name + " " + value;
  }
  // The line is measured in characters before conversion, so the width assumes one byte per
  // character of the single-byte text.
  if (!blocks.PrintLine(Cp1251ToUtf8(line), result)) return false;
  return PrintPlaced(blocks, unfiscal, true, result);
}

}  // namespace tessan
