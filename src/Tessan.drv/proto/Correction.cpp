#include <array>
#include <optional>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Receipt.h"
#include "Tessan.drv/proto/ReceiptClose.h"
#include "Tessan.drv/proto/Settlement.h"
#include "Tessan.drv/proto/Shift.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

// The older correction receipt: its figures travel in one command, its
// texts as fiscal attributes before it.
namespace tessan {
namespace {

using layout::CorrectionAnswer;
using layout::CorrectionRequest;

constexpr uint16_t kTotalTag = 1020;
constexpr uint16_t kTaxationTag = 1055;
// Cash, electronic, prepayment, credit, counter-provision, then the VAT
// sums by rate: 20 %, 10 %, 0 %, without VAT, 20/120, 10/110.
constexpr std::array<uint16_t, CorrectionRequest::kSums> kOptionalMoneyTags = {
    1031, 1081, 1215, 1216, 1217, 1102, 1103, 1104, 1105, 1106, 1107};

constexpr uint16_t kCashierTag = 1021;
constexpr uint16_t kReasonTag = 1177;

// A missing tag of these is the host's mistake: code 200 with the tag.
bool RequiredTag(const TFFD_Tag& ffd, uint16_t tag, int64_t& value, TUFRresult& result) {
  const T_Attr& attr = ffd.FindTag(tag, true);
  if (attr.IsDefault()) return MissingTag(tag, result);
  value = attr.AsInteger();
  return true;
}

bool SendText(TPrinter& printer, const TFFD_Tag& ffd, uint16_t tag, size_t maxLength, bool pad,
              TUFRresult& result) {
  const T_Attr& attr = ffd.FindTag(tag, true);
  return attr.IsDefault() || printer.SendTextAttribute(tag, maxLength, attr.AsUTF8(), pad, result);
}

// FF35, the texts, then FF4A, which makes the document. `sent` tells
// whether FF4A went out.
bool BeginAndSend(TPrinter& printer, const TFFD_Tag& ffd, const CommandRequest& request,
                  uint8_t sign, int64_t total, TSettlement& settlement, bool& sent,
                  TUFRresult& result) {
  if (!printer.Execute(cmd::kFF35_BEGIN_RECEIPTCORRECTION, result)) return false;
  if (!SendText(printer, ffd, kCashierTag, 64, false, result) ||
      !SendText(printer, ffd, kCashierInnTag, 12, true, result) ||
      !SendText(printer, ffd, kReasonTag, 256, false, result)) {
    return false;
  }
  const T_Attr& date = ffd.FindTag(kCorrectedDateTag, true);
  if (!date.IsDefault() &&
      !printer.SendTimeAttribute(kCorrectedDateTag, date.AsDateTime(), result)) {
    return false;
  }
  if (!SendText(printer, ffd, kOrderNumberTag, 32, false, result)) return false;
  if (!settlement.Arm(total, sign, result)) return false;
  sent = true;
  return printer.Execute(request, result);
}

// The fiscal data of the correction receipt for the host, as a receipt's:
// from the answer when it holds them, else from the storage.
ClosedReceipt FromAnswer(TPrinter& printer) {
  const auto answer = printer.Answer<CorrectionAnswer>();
  return {answer.Find<CorrectionAnswer::Document>().value_or(0),
          answer.Find<CorrectionAnswer::Sign>().value_or(0)};
}

// Everything the command needs, read from the document before anything
// goes out: a missing tag is the host's mistake (code 200 with the tag).
std::optional<CommandRequest> ReadCorrection(const TFFD_Tag& ffd, uint8_t& sign, int64_t& total,
                                             TUFRresult& result) {
  int64_t correctionType = 0;
  int64_t calculationSign = 0;
  int64_t taxation = 0;
  if (!RequiredTag(ffd, kCorrectionTypeTag, correctionType, result) ||
      !RequiredTag(ffd, kCalculationSignTag, calculationSign, result) ||
      !RequiredTag(ffd, kTotalTag, total, result) ||
      !RequiredTag(ffd, kTaxationTag, taxation, result)) {
    return std::nullopt;
  }
  std::array<int64_t, CorrectionRequest::kSums> sums{};
  for (size_t i = 0; i < sums.size(); ++i)
    sums[i] = ffd.FindTag(kOptionalMoneyTags[i], true, "0").AsInteger();
  CommandRequest request = Request<CorrectionRequest>()
                               .Set<CorrectionRequest::CorrectionType>(correctionType)
                               .Set<CorrectionRequest::CalculationSign>(calculationSign)
                               .Set<CorrectionRequest::Total>(total)
                               .Set<CorrectionRequest::Sums>(sums)
                               .Set<CorrectionRequest::Taxation>(taxation);
  sign = static_cast<uint8_t>(calculationSign);
  // A sum the printer cannot take fails the document before it begins.
  if (!CheckRequest(request, result)) return std::nullopt;
  return request;
}

}  // namespace

bool PrintCorrectionReceipt(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                            TUFRresult& result) {
  const TFFD_Tag& ffd = doc.FFD();
  uint8_t sign = 0;
  int64_t total = 0;
  const std::optional<CommandRequest> request = ReadCorrection(ffd, sign, total, result);
  if (!request) return false;

  TSettlement settlement(printer, DocumentFingerprint(doc), DocumentKind::kCorrection);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      return FinishReceipt(printer, {settlement.Document(), 0}, sign, reply, result,
                           settlement.Found() ? &*settlement.Found() : nullptr);
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  if (!printer.CleanUp(false, result)) return false;
  if (!OpenShiftIfClosed(printer, doc.Header(true).Operator(true), true, result)) return false;
  bool ok = false;
  bool sent = false;
  try {
    ok = BeginAndSend(printer, ffd, *request, sign, total, settlement, sent, result);
  } catch (...) {
    if (!sent) {
      printer.CleanUpAfterFailure();
      throw;
    }
    result.Set(kInternalException, CurrentExceptionText());
  }
  if (ok) {
    settlement.Made();
    ClosedReceipt closed;
    try {
      closed = FromAnswer(printer);
    } catch (...) {
      // The document exists; its data come from the storage instead.
    }
    return FinishReceipt(printer, closed, sign, reply, result);
  }
  if (sent) {
    switch (settlement.AfterFailure(result)) {
      case TSettlement::Outcome::kMade:
        printer.Log().Writef(kLogWarning, "The correction receipt was made as document %u: %s",
                             settlement.Document(), result.FullText().c_str());
        return FinishReceipt(printer, {settlement.Document(), 0}, sign, reply, result,
                             settlement.Found() ? &*settlement.Found() : nullptr);
      case TSettlement::Outcome::kUnknown:
        if (IsLinkFailure(result.Code())) return false;
        break;
      case TSettlement::Outcome::kNotMade:
        break;
    }
  }
  // The storage's correction document begun by FF35 must not stay open.
  printer.CleanUpAfterFailure();
  return false;
}

}  // namespace tessan
