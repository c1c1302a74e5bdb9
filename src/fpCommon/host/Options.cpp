/*
 * Maps option numbers, which are bit positions in a TOptionSet, to their names for the host's
 * option lists and logs. The name list is indexed by bit number, so its order must match the
 * option numbers. Numbers from kOptionCount up to kOptionLimit have no name and are shown by
 * number.
 */
#include "fpCommon/host/Options.h"

namespace tessan {
namespace {

constexpr const char* kOptionNames[kOptionCount] = {
    "Text",
    "ZeroReceipt",
    "DeleteReceipt",
    "ZReport",
    "MoneyInOut",
    "XReport",
    "SpecialReport",
    "ZeroSale",
    "Program",
    "FullLastShift",
    "AllMoneyOut",
    "TextInReceipt",
    "BarCodeInNotFisc",
    "ZClearMoney",
    "CheckCopy",
    "TextInLine",
    "ItemDepartments",
    "OnlyFixed",
    "TextOpenShift",
    "DrawerOpen",
    "DrawerState",
    "CustomerDisplay",
    "Slip",
    "CalcChange",
    "ZWhenClosedShift",
    "AbsDiscountSum",
    "FiscInvoice",
    "CashRegValue",
    "FixedNames",
    "DeleteReturn",
    "DiscWithTaxes",
    "CanIgnoreTaxes",
    "AbsItemDiscount",
    "AbsItemMarkup",
    "AbsMarkupSum",
    "MaxOneMarkupDiscount",
    "Bill",
    "CreateCloseOrder",
    "Correction",
    "ReturnReceipt",
    "PayUngrouped",
    "Logger",
    "WorkWithoutPaper",
    "CorrectPriceToPay",
    "RoundDiscountOnly",
    "CorrectionReceipt",
    "ManyCashInOutPayments",
    "OpenShiftReport",
    "CancelOrder",
    "CancelBill",
    "CheckMarking",
    "CorrectionReceipt2",
    "GetDocumentData",
    "UseLineRounding",
};

}  // namespace

const char* OptionName(int option) {
  // Any number outside the list, negative included, gives the empty text instead of indexing past
  // the array.
  return option >= 0 && option < kOptionCount ? kOptionNames[option] : "";
}

std::string OptionNames(TOptionSet set) {
  std::string out;
  for (int i = 0; i < kOptionLimit; ++i) {
    if (!HasOption(set, i)) continue;
    if (!out.empty()) out += ", ";
    const char* name = OptionName(i);
    // An unnamed option falls back to its number: a set with bits 0 and 55 gives "Text, 55".
    out += *name != '\0' ? std::string(name) : std::to_string(i);
  }
  return out;
}

}  // namespace tessan
