/*
 * Closes a fiscal receipt and hands its fiscal data back to the host. PrepareClose checks the
 * document's payments, rounding and taxation before the printer is touched and fills a
 * ReceiptClosing. SendClose later sends that closing as one close command and keeps the document
 * number and sign if the answer carries them. FinishReceipt then runs ReturnFiscalDocument, which
 * takes any missing number or sign from the storage and builds the fiscal QR text for the reply.
 * Failures after the close are only logged, since the receipt is already in the storage.
 */
#include "Tessan.drv/proto/ReceiptClose.h"

#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/document/ReceiptTags.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

using layout::CloseReceiptAnswer;
using layout::CloseReceiptRequest;
using layout::FnNumberAnswer;

constexpr int64_t kMaxRounding = 99;
// Valid taxation codes are 0..5; each is sent to the printer as a single bit.
constexpr int64_t kTaxationSystems = 6;

// Totals the payments per type index (1..kPaymentTypes) into `sums`. Positive values go to `sums`;
// zero or negative ones go to `other`. Only positive totals reach the printer, but a negative
// payment still counts against its type's net. For example, 500 and -200 of type 1 give
// sums[0]=500 and other[0]=-200. The net of 300 is not negative, so 500 is sent.
bool SumPayments(const TReceipt_Tag& receipt, std::array<int64_t, kPaymentTypes>& sums,
                 TUFRresult& result) {
  std::array<int64_t, kPaymentTypes> other{};
  for (const auto& payment : receipt.Payments()) {
    const std::string name = payment->Name(true).AsUTF8();
    const int64_t index = payment->TypeIndex().AsInteger();
    if (!TPrinter::CheckLimits(Format("Payment \"%s\" TypeIndex", name.c_str()), index, 1,
                               static_cast<int64_t>(kPaymentTypes), result)) {
      return false;
    }
    const int64_t value = payment->Value().AsInteger();
    int64_t& slot =
        value > 0 ? sums[static_cast<size_t>(index - 1)] : other[static_cast<size_t>(index - 1)];
    // The overflow check covers each slot separately, so a long run of payments of one type cannot
    // wrap round.
    if (__builtin_add_overflow(slot, value, &slot)) {
      result.Set(kAssertInvalidXMLParams,
                 Format("Summ of Payments with Typeindex(%lld) is too large",
                        static_cast<long long>(index)));
      return false;
    }
  }
  for (size_t i = 0; i < kPaymentTypes; ++i) {
    // The net of one type below zero is refused, even when the positive part alone would fit.
    if (sums[i] + other[i] < 0) {
      result.Set(kLogicError, Format("Summ of Payments with Typeindex(%d) is negative",
                                     static_cast<int>(i + 1)));
      return false;
    }
    // A sum the money field cannot hold would reach the printer cut short.
    if (sums[i] > kMaxMoney) {
      result.Set(kAssertInvalidXMLParams, Format("Summ of Payments with Typeindex(%d) is too large",
                                                 static_cast<int>(i + 1)));
      return false;
    }
  }
  return true;
}

// The receipt's own discounts round its total down by up to 99 kopecks.
bool Rounding(const TReceipt_Tag& receipt, int64_t& rounding, TUFRresult& result) {
  // Each discount is non-positive and is subtracted, so the rounding is the sum of their sizes.
  // For example, discounts of -30 and -20 give a rounding of 50.
  rounding = 0;
  bool overflow = false;
  for (const auto& discount : receipt.Discounts()) {
    const int64_t value = discount->Value().AsInteger();
    if (value > 0) {
      result.Set(kLogicError, "Markups not allowed in rounding correction");
      return false;
    }
    // Once an overflow is seen, the short-circuit skips further subtraction, but the loop still
    // refuses any markup that follows.
    overflow = overflow || __builtin_sub_overflow(rounding, value, &rounding);
  }
  if (overflow) {
    result.Set(kAssertInvalidXMLParams, "Discount Rounding is too large");
    return false;
  }
  if (rounding < 0 || rounding > kMaxRounding) {
    result.Set(kLogicError, Format("Discount Rounding %lld should be between 0 and 99 cents.",
                                   static_cast<long long>(rounding)));
    return false;
  }
  return true;
}

// A TaxType that is missing or outside 0..5 is logged and replaced by the default from the
// settings. That default is sent as it stands, without the bit shift.
uint8_t TaxationSystem(TPrinter& printer, const TReceipt_Tag& receipt) {
  const uint8_t fallback = printer.Settings().defaultTaxation;
  const T_Attr& taxType = receipt.TaxType(true);
  if (taxType.IsDefault()) {
    printer.Log().Write(kLogWarning,
                        "TaxType attribute is not present in Receipt tag, send default value");
    return fallback;
  }
  const int64_t type = taxType.AsInteger();
  if (type < 0 || type >= kTaxationSystems) {
    printer.Log().Writef(
        kLogWarning, "TaxType attribute in Receipt tag has wrong value %lld, send default value",
        static_cast<long long>(type));
    return fallback;
  }
  // For example, TaxType 2 is sent as 1 << 2 = 4.
  return static_cast<uint8_t>(1u << type);
}

}  // namespace

bool PrepareClose(TPrinter& printer, const TReceipt_Tag& receipt, ReceiptClosing& closing,
                  TUFRresult& result) {
  // A refusal here belongs to the close, not to whatever ran last.
  result.SetOperation(CommandIdentifier(cmd::kFF45_CLOSE_RECEIPT_EXTEND2));
  if (!SumPayments(receipt, closing.payments, result)) return false;
  if (!Rounding(receipt, closing.rounding, result)) return false;
  closing.taxation = TaxationSystem(printer, receipt);
  return true;
}

bool SendClose(TPrinter& printer, const ReceiptClosing& closing, ClosedReceipt& closed,
               TUFRresult& result) {
  // The printer computes the taxes from the items.
  constexpr std::array<int64_t, CloseReceiptRequest::kTaxes> kNoTaxes{};
  if (!printer.Execute(Request<CloseReceiptRequest>()
                           .Set<CloseReceiptRequest::Payments>(closing.payments)
                           .Set<CloseReceiptRequest::Rounding>(closing.rounding)
                           .Set<CloseReceiptRequest::Taxes>(kNoTaxes)
                           .Set<CloseReceiptRequest::Taxation>(closing.taxation),
                       result)) {
    return false;
  }
  // The receipt is in the storage from here on, whatever the answer holds.
  const auto answer = printer.Answer<CloseReceiptAnswer>();
  // Document and sign are taken only when the answer holds the sign. Otherwise `closed` keeps what
  // it held, and a zero document or sign is looked up later in ReturnFiscalDocument.
  if (answer.Has<CloseReceiptAnswer::Sign>()) {
    closed.document = answer.Get<CloseReceiptAnswer::Document>();
    closed.sign = answer.Get<CloseReceiptAnswer::Sign>();
  }
  return true;
}

// Builds the reply's fiscal QR text from the storage's record of the closed document, the storage
// number and the operation type.
bool ReturnFiscalDocument(TPrinter& printer, ClosedReceipt closed, uint8_t operation,
                          TfpStatus& reply, TUFRresult& result, const StoredDocument* known) {
  if (closed.document == 0) {
    // The close's answer did not say: the storage's last document is it.
    if (!printer.QueryFnStatus(result)) return false;
    if (!printer.State().lastFnDocument) {
      result.Set(kLowBadAnswer, "The storage does not tell its last document number");
      return false;
    }
    closed.document = *printer.State().lastFnDocument;
  }
  StoredDocument found;
  // A record already found for the same number is reused, which saves a storage lookup.
  if (known != nullptr && known->number == closed.document) {
    found = *known;
  } else if (!printer.FindDocument(closed.document, found, result)) {
    return false;
  }
  // The QR text cannot be built without both the document's time and its total.
  if (!found.time || !found.total) {
    result.Set(kLowBadAnswer, "Wrong answer FN date or time format or value");
    return false;
  }
  if (closed.sign == 0) closed.sign = found.sign;
  if (!printer.Execute(cmd::kFF02_GET_FN_NUMBER, result)) return false;
  const std::string storage = printer.Answer<FnNumberAnswer>().Get<FnNumberAnswer::Number>();

  // Produces t=yyyymmddThhnnss, then the total, storage number, document number, sign, and n as
  // the operation type (1 for sale, 2 for return).
  const std::string qr =
      Format("t=%sT%s&s=%s&fn=%s&i=%u&fp=%u&n=%u", FormatDateTime("yyyymmdd", *found.time).c_str(),
             FormatDateTime("hhnnss", *found.time).c_str(), MoneyText(*found.total).c_str(),
             storage.c_str(), closed.document, closed.sign, operation);
  TFiscalDocumentReturn documentReturn;
  documentReturn.AddDocumentInfo(qr);
  reply.XMLbuffer().Set(documentReturn.Text());
  return true;
}

// Works on the printer's own result, so a failure to return the data or to wait for printing never
// reaches the caller's result. Each failure is only logged.
bool FinishReceipt(TPrinter& printer, ClosedReceipt closed, uint8_t operation, TfpStatus& reply,
                   TUFRresult& result, const StoredDocument* known) {
  TUFRresult& own = printer.OwnResult();
  try {
    if (!ReturnFiscalDocument(printer, closed, operation, reply, own, known)) {
      printer.Log().Write(kLogWarning, own.FullText());
    }
  } catch (...) {
    printer.Log().Write(kLogWarning, "The fiscal data of the receipt can not be returned: " +
                                         CurrentExceptionText());
  }
  try {
    if (!printer.WaitPrinting(false, own)) printer.Log().Write(kLogWarning, own.FullText());
  } catch (...) {
    printer.Log().Write(kLogWarning, "Waiting for the receipt to print: " + CurrentExceptionText());
  }
  // The receipt is already fiscalised, so the operation is reported as successful with a cleared
  // result.
  result.Clear();
  return true;
}

}  // namespace tessan
