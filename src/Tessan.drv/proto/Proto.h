// TProto: the protocol object of this printer family. It owns the link to
// the printer and the TPrinter that the document operations work through,
// identifies the printer at start and implements the host operations. The
// operations themselves live in one file per area; this class only routes
// the host's calls to them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tessan.drv/command/FrameBytes.h"
#include "Tessan.drv/command/FrameTrace.h"
#include "Tessan.drv/proto/Printer.h"
#include "fpCommon/host/BaseProto.h"

namespace tessan {

class TLowLvl;
class TUnfiscalPrinter;
class TFrameLog;

class TProto : public TBaseProto {
 public:
  // Makes the link: a test hands in its own instead of the configured one.
  // The link tells its frames to the trace (the traffic log).
  using LinkFactory =
      std::function<std::unique_ptr<TLowLvl>(TParameters&, TLog&, FrameTrace&, TUFRresult&)>;

  TProto(TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
         platform::Clock& clock, const LinkFactory& linkFactory = {});
  ~TProto() override;

  void GetOptions(TOptionSet& options) override;
  void AddMenuItems(TMenu& menu) override;
  bool FillHardwareInfo(THardware_tag& hardware, TUFRresult& result) override;
  bool PrintReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) override;
  bool PrintCorrectionReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status,
                              TUFRresult& result) override;
  bool PrintReport(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) override;
  bool CashInOut(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) override;
  bool GetZReportData(std::unique_ptr<TZReportData>& data, TUFRresult& result) override;
  bool CheckMarking(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) override;
  bool GetDocumentData(const TFiscalDocument_Tag& doc, TfpStatus& status,
                       TUFRresult& result) override;
  bool UnfiscalPrint(const TUnfiscal_Tag& doc, TUFRresult& result) override;
  bool Program(const TProgramFR_Tag& doc, TUFRresult& result) override;
  bool OpenDrawer(int32_t drawerNum, TUFRresult& result) override;
  bool Started(TUFRresult& result) override;
  bool MenuOperation(const TMenuOperation& item, TMenuOperationResult& reply,
                     TUFRresult& result) override;
  bool GetStatus(TUFRresult& result) override;

  TLowLvl* Link() const { return link_.get(); }
  // Null until the link exists.
  TPrinter* Printer() const { return printer_.get(); }

 private:
  bool Construct(TUFRresult& result, const LinkFactory& linkFactory);
  bool Connect(TUFRresult& result);
  bool ReadDeviceType(TUFRresult& result);
  bool ReadFfdVersion(TUFRresult& result);
  void ReadFirmwareAndClock();
  // Every operation needs the printer; without a link it fails clearly.
  bool Connected(TUFRresult& result) const;
  // Runs an operation and leaves a cleared result behind its success.
  static bool Done(bool ok, TUFRresult& result);

  // Declared before the link, which tells it every frame.
  std::unique_ptr<TFrameLog> frameLog_;
  std::unique_ptr<TLowLvl> link_;
  std::unique_ptr<TPrinter> printer_;
  std::unique_ptr<TUnfiscalPrinter> unfiscal_;
};

// The protocol class of this printer family.
TProtoClass TessanProtoClass();

}  // namespace tessan
