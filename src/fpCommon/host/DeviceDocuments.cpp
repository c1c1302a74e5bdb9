// The document steps of the device operations: parse the host's XML into a
// document, run the checks, dispatch to the protocol object.
#include <array>
#include <string>

#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/document/Unfiscal.h"
#include "fpCommon/fiscal/DocumentChecks.h"
#include "fpCommon/host/Device.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Module.h"

namespace tessan {
namespace {

// Modules of the driver family. The document checks run only inside them, so
// a host that renamed the module to something else gets no warnings.
constexpr std::array<const char*, 16> kFamilyModules = {
    "Tessan",    "TessanM",    "TessanMini",  "TessanLite", "TessanOnline", "TessanFR",
    "TessanKKT", "TessanPOS",  "TessanKiosk", "TessanSlip", "TessanTCP",    "TessanCOM",
    "TessanDUO", "TessanLink", "TessanNano",  "TessanPay"};
constexpr const char* kFamilyPrefix = "Tess";

bool ModuleIsOfTheFamily() {
  const std::string name = platform::ModuleBaseName();
  if (AsciiIStartsWith(name, kFamilyPrefix)) return true;
  for (const char* module : kFamilyModules) {
    if (AsciiIStartsWith(name, module)) return true;
  }
  return false;
}

// The module's name does not change while it is loaded: decide once.
bool ChecksApply() {
  static const bool apply = ModuleIsOfTheFamily();
  return apply;
}

using FiscalOperation = bool (TBaseProto::*)(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult&);

// The protocol operation of each document type; "Nothing" has none.
FiscalOperation OperationFor(int32_t type) {
  switch (type) {
    case kDocReceipt:
    case kDocInvoice:
    case kDocDeletion:
    case kDocReturnReceipt:
    case kDocReturn:
    case kDocReturnDeletion:
    case kDocBill:
    case kDocCreateOrder:
    case kDocCorrection:
    case kDocCloseOrder:
    case kDocCancelSeat:
    case kDocCancelOrder:
    case kDocCancelBill:
    case kDocCorrectionReceipt2:
    case kDocCancelOrderAsReceipt:
      return &TBaseProto::PrintReceipt;
    case kDocReceiptCopy:
      return &TBaseProto::PrintReceiptCopy;
    case kDocCashInOut:
      return &TBaseProto::CashInOut;
    case kDocCollectAll:
      return &TBaseProto::CollectAll;
    case kDocReport:
      return &TBaseProto::PrintReport;
    case kDocCustom:
      return &TBaseProto::PrintCustom;
    case kDocPrintLog:
      return &TBaseProto::PrintLog;
    case kDocCorrectionReceipt:
      return &TBaseProto::PrintCorrectionReceipt;
    case kDocCheckMarking:
      return &TBaseProto::CheckMarking;
    case kDocGetDocumentData:
      return &TBaseProto::GetDocumentData;
    default:
      return nullptr;
  }
}

}  // namespace

bool DispatchFiscalDocument(TBaseProto& proto, int32_t type, const TFiscalDocument_Tag& root,
                            TUFRresult& result) {
  if (type == kDocNothing) {
    result.Set(kOk);
    return true;
  }
  const FiscalOperation operation = OperationFor(type);
  if (operation == nullptr) {
    result.Set(kLowInternalError, "Unsupported Fiscal document type");
    return false;
  }
  if (!(proto.*operation)(root, proto.Status(), result)) return false;
  result.Set(kOk);
  return true;
}

bool TUFRdevice::RunFiscalDocument(const std::string& xmlDoc) {
  std::string error;
  const TFiscalDocument doc(xmlDoc, error);
  if (result_->SetIfMessage(kAssertInvalidXMLParams, error, "FiscalDocument.Create")) return true;
  const TFiscalDocument_Tag& root = doc.Root();
  if (ChecksApply()) {
    for (const std::string& warning : CheckFiscalDocumentValues(root)) {
      WriteLog(kLogWarning, warning);
    }
  }
  const int32_t type = root.DocType().AsDocType();
  result_->SetOperation(std::string(DocTypeName(type)));
  return DispatchFiscalDocument(*proto_, type, root, *result_);
}

bool TUFRdevice::RunUnfiscal(const std::string& xmlDoc, const char* parseStage, const char* stage,
                             bool display) {
  std::string error;
  const TUnfiscal doc(xmlDoc, error);
  if (result_->SetIfMessage(kAssertInvalidXMLParams, error, parseStage)) return true;
  result_->SetOperation(stage);
  bool ok = false;
  try {
    ok = display ? proto_->CustomerDisplay(doc.Root(), *result_)
                 : proto_->UnfiscalPrint(doc.Root(), *result_);
  } catch (const TAssertion&) {
    throw;  // the driver's own fault: a crash report
  } catch (const TException& e) {
    // A value of the host's document that its converter refuses is the
    // host's error, told as such (the printing checks every value before it
    // prints, so this is only a last line).
    result_->Set(kAssertInvalidXMLParams, e.what());
    return true;
  }
  if (!ok) return false;
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::RunProgram(const std::string& xmlDoc) {
  std::string error;
  const TProgramFR doc(xmlDoc, error);
  if (result_->SetIfMessage(kAssertInvalidXMLParams, error)) return true;
  result_->SetOperation("Programming");
  if (!proto_->Program(doc.Root(), *result_)) return false;
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::RunZReportData(std::string& text, bool& present) {
  std::unique_ptr<TZReportData> data;
  if (!proto_->GetZReportData(data, *result_)) return false;
  present = data != nullptr;
  if (present) text = data->Text();
  return true;
}

}  // namespace tessan
