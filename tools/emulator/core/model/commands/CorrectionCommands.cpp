// The older correction receipt: FF35 opens the storage's correction
// document, FF0C gives its texts, FF4A carries its figures and closes it.
#include <bit>

#include "core/model/Printout.h"
#include "core/model/commands/Command.h"
#include "core/model/state/Registers.h"
#include "fpCommon/base/Text.h"

namespace tessan::emu {
namespace {

constexpr uint8_t kMaxCorrectionType = 1;  // 0 on the owner's own account, 1 by order

// The receipt type of a calculation sign (tag 1054, 1..4).
uint8_t ReceiptTypeOfSign(uint8_t sign) {
  switch (sign) {
    case 2:
      return receiptTypes::kSaleReturn;
    case 3:
      return receiptTypes::kPurchase;
    case 4:
      return receiptTypes::kPurchaseReturn;
    default:
      return receiptTypes::kSale;
  }
}

}  // namespace

// FF35: opens the storage's correction document (no parameters).
void BeginCorrection(CommandCall& c) {
  PrinterState& s = c.state;
  if (const uint8_t err = s.ShiftRefusal()) return c.Fail(err);
  if (s.fn.openDocument != fnDocuments::kNone) return c.Fail(errors::kFnState);
  s.fn.openDocument = fnDocuments::kCorrection;
  s.fn.documentData = 0;
}

// FF4A: correction type (1173), calculation sign (1054), then twelve sums
// (5 each): total (1020), cash (1031), electronic (1081), prepayment (1215),
// credit (1216), counter-provision (1217), VAT 20 % (1102), 10 % (1103),
// 0 % (1104), without VAT (1105), 20/120 (1106), 10/110 (1107); then the
// taxation system (1055). Answer: receipt number in the shift (2), fiscal
// document number (4), fiscal sign (4).
void CloseCorrection(CommandCall& c) {
  const uint8_t type = c.params.U8();
  const uint8_t sign = c.params.U8();
  uint64_t sums[12] = {};
  for (uint64_t& v : sums)
    v = c.params.Le(5);
  const uint8_t taxation = c.params.U8();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (s.fn.openDocument != fnDocuments::kCorrection || s.receipt) return c.Fail(errors::kFnState);
  if (type > kMaxCorrectionType || sign < 1 || sign > 4) return c.Fail(errors::kBadParameters);
  if (std::popcount(taxation) != 1 || (taxation & s.fn.registeredTaxSystems) == 0) {
    return c.Fail(errors::kWrongForSettings);
  }
  const uint64_t total = sums[0];
  uint64_t paid = 0;
  for (int i = 1; i <= 5; ++i)
    paid += sums[i];
  if (total == 0) return c.Fail(errors::kZeroTotal);
  if (paid < total) return c.Fail(errors::kPaymentsShort);
  if (paid > total) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);

  ClosedFigures figures;
  figures.positionsTotal = total;
  figures.total = total;
  figures.taxation = taxation;
  figures.payments[0] = sums[1];
  figures.payments[1] = sums[2];
  figures.payments[13] = sums[3];
  figures.payments[14] = sums[4];
  figures.payments[15] = sums[5];
  const uint8_t receiptType = ReceiptTypeOfSign(sign);
  if (!DrawerCovers(s.shift, CashMovement(receiptType, figures))) {
    return c.Fail(errors::kNotEnoughCash);
  }

  ++s.shift.receiptNumber;
  Bytes body;
  PutTlv(body, 1038, TlvNumber(s.shift.number, 4));
  PutTlv(body, 1042, TlvNumber(s.shift.receiptNumber, 4));
  PutTlv(body, 1173, TlvNumber(type, 1));
  PutTlv(body, 1054, TlvNumber(sign, 1));
  PutTlv(body, 1055, TlvNumber(taxation, 1));
  const uint16_t moneyTags[12] = {1020, 1031, 1081, 1215, 1216, 1217,
                                  1102, 1103, 1104, 1105, 1106, 1107};
  // The VAT sums by the tax byte of their rate, for the journal and the
  // registers: 20 %, 10 %, 0 %, without VAT, 20/120, 10/110.
  const uint8_t vatBytes[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  std::map<uint8_t, int> vatGroups;
  for (int i = 0; i < 12; ++i) {
    if (i >= 6 && sums[i] == 0) continue;
    PutTlv(body, moneyTags[i], TlvVln(sums[i]));
    if (i >= 6) {
      const uint8_t taxByte = vatBytes[i - 6];
      const auto rate = TaxRateOf(s.tables, taxByte);
      figures.vatByTaxByte[taxByte] = rate && rate->taxed ? sums[i] : 0;
      vatGroups[taxByte] = rate ? rate->group : -1;
    }
  }
  JournalEntry entry;
  entry.shift = s.shift.number;
  entry.receiptNumber = s.shift.receiptNumber;
  entry.operation = sign;
  entry.correctionType = type;
  entry.figures = figures;
  const JournalEntry& made =
      s.fn.Issue(fdTypes::kCorrection, c.now, std::move(body), std::move(entry));
  RecordReceipt(s.shift, receiptType, true, figures, vatGroups);

  Printout out(s);
  out.Centre("КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
  const char* const titles[] = {"ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};
  out.Centre(titles[sign - 1]);
  out.Pair("ИТОГ", "=" + MoneyText(total));
  if (sums[1] > 0) out.Pair("НАЛИЧНЫМИ", "=" + MoneyText(sums[1]));
  if (sums[2] > 0) out.Pair("БЕЗНАЛИЧНЫМИ", "=" + MoneyText(sums[2]));
  out.FiscalFooter(made);
  out.Cut();
  ++s.document.number;
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);

  PutLE(c.data, s.shift.receiptNumber, 2);
  PutLE(c.data, made.number, 4);
  PutLE(c.data, made.sign, 4);
}

}  // namespace tessan::emu
