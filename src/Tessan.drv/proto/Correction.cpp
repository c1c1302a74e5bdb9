#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Receipt.h"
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
  if (attr.IsDefault()) {
    result.Set(kLogicError, Format("Required TLV Tag=\"%d\" missed", tag));
    return false;
  }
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

}  // namespace

bool PrintCorrectionReceipt(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& /*reply*/,
                            TUFRresult& result) {
  const TFFD_Tag& ffd = doc.FFD();
  int64_t correctionType = 0;
  int64_t sign = 0;
  int64_t total = 0;
  int64_t taxation = 0;
  if (!RequiredTag(ffd, kCorrectionTypeTag, correctionType, result) ||
      !RequiredTag(ffd, kCalculationSignTag, sign, result) ||
      !RequiredTag(ffd, kTotalTag, total, result) ||
      !RequiredTag(ffd, kTaxationTag, taxation, result)) {
    return false;
  }
  std::array<int64_t, CorrectionRequest::kSums> sums{};
  for (size_t i = 0; i < sums.size(); ++i)
    sums[i] = ffd.FindTag(kOptionalMoneyTags[i], true, "0").AsInteger();
  const CommandRequest request = Request<CorrectionRequest>()
                                     .Set<CorrectionRequest::CorrectionType>(correctionType)
                                     .Set<CorrectionRequest::CalculationSign>(sign)
                                     .Set<CorrectionRequest::Total>(total)
                                     .Set<CorrectionRequest::Sums>(sums)
                                     .Set<CorrectionRequest::Taxation>(taxation);
  // A sum the printer cannot take fails the document before it begins.
  if (!CheckRequest(request, result)) return false;

  TSettlement settlement(printer, DocumentFingerprint(doc), DocumentKind::kCorrection);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      result.Clear();
      return true;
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
    ok = BeginAndSend(printer, ffd, request, static_cast<uint8_t>(sign), total, settlement, sent,
                      result);
  } catch (...) {
    if (!sent) {
      printer.CleanUpAfterFailure();
      throw;
    }
    result.Set(kInternalException, CurrentExceptionText());
  }
  if (ok) {
    settlement.Made();
    result.Clear();
    return true;
  }
  if (sent) {
    switch (settlement.AfterFailure(result)) {
      case TSettlement::Outcome::kMade:
        printer.Log().Writef(kLogWarning, "The correction receipt was made as document %u: %s",
                             settlement.Document(), result.FullText().c_str());
        result.Clear();
        return true;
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
