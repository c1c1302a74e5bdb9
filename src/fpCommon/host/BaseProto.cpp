/*
 * Gives every protocol operation a default that sets the result to kOk and returns true without
 * touching any printer. The constructor keeps references to the device's parameters, callbacks,
 * log and clock, which must outlive the object, and creates its own result and status objects.
 * BaseProtoClass packages the module's protocol version together with a factory for this class.
 */
#include "fpCommon/host/BaseProto.h"

#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "platform/Module.h"

namespace tessan {

int32_t ModuleProtocolVersion() {
  // Without a readable file version, the protocol version reads as 0.
  const auto version = platform::ModuleFileVersion();
  return version ? (*version)[1] : 0;
}

// The caller's result is not stored; the object reports through result_, which it owns.
TBaseProto::TBaseProto(TParameters& parameters, TUFRresult& /*callerResult*/, TLog& log,
                       TCallBacks& callbacks, platform::Clock& clock)
    : parameters_(parameters),
      callbacks_(callbacks),
      log_(log),
      clock_(clock),
      result_(std::make_unique<TUFRresult>()),
      status_(std::make_unique<TfpStatus>(log, clock)) {}

TBaseProto::~TBaseProto() = default;

void TBaseProto::GetOptions(TOptionSet& options) {
  // The base interface offers no options.
  options = 0;
}
void TBaseProto::AddMenuItems(TMenu& /*menu*/) {}
void TBaseProto::BeforeDestroy() {}

namespace {
// The shared body of every default operation.
bool Succeed(TUFRresult& result) {
  result.Set(kOk);
  return true;
}
}  // namespace

bool TBaseProto::FillHardwareInfo(THardware_tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::FillDataFormat(TDataFormat_tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::FillChangeFromTypeIndexes(TChangeFromTypeIndexes_tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintReceipt(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintCorrectionReceipt(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintReceiptCopy(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintReport(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::CashInOut(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::CollectAll(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintCustom(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::PrintLog(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::CheckMarking(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::GetDocumentData(const TFiscalDocument_Tag&, TfpStatus&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::UnfiscalPrint(const TUnfiscal_Tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::CustomerDisplay(const TUnfiscal_Tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::OpenDrawer(int32_t, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::Program(const TProgramFR_Tag&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::Started(TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::MenuOperation(const TMenuOperation&, TMenuOperationResult&, TUFRresult& r) {
  return Succeed(r);
}
// The caller hands in an empty pointer; the base leaves it empty.
bool TBaseProto::GetZReportData(std::unique_ptr<TZReportData>&, TUFRresult& r) {
  return Succeed(r);
}
bool TBaseProto::GetStatus(TUFRresult& r) {
  return Succeed(r);
}

TProtoClass BaseProtoClass() {
  TProtoClass c;
  // The other fields keep their defaults: no required protocol or host version, an error history
  // depth of zero and no default log folder.
  c.maxProtocolSupported = ModuleProtocolVersion();
  // The lambda captures nothing. Each call makes a new TBaseProto owned by the returned pointer.
  c.create = [](TParameters& p, TUFRresult& r, TLog& l, TCallBacks& cb, platform::Clock& clock) {
    return std::make_unique<TBaseProto>(p, r, l, cb, clock);
  };
  return c;
}

}  // namespace tessan
