// The device-independent protocol interface: one operation per host
// operation and per fiscal document type. Every default does nothing and
// reports success; a printer family derives from it and implements what its
// printers can do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fpCommon/host/InitReply.h"
#include "fpCommon/host/Options.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Clock.h"

namespace tessan {

class TParameters;
class TLog;
class TCallBacks;
class TFiscalDocument_Tag;
class TUnfiscal_Tag;
class TProgramFR_Tag;
class TZReportData;

// The second component of the driver module's file version (79 for 7.79.209.0).
int32_t ModuleProtocolVersion();

class TBaseProto {
 public:
  TBaseProto(TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
             platform::Clock& clock);
  virtual ~TBaseProto();
  TBaseProto(const TBaseProto&) = delete;
  TBaseProto& operator=(const TBaseProto&) = delete;

  virtual void GetOptions(TOptionSet& options);
  virtual void AddMenuItems(TMenu& menu);
  virtual bool FillHardwareInfo(THardware_tag& hardware, TUFRresult& result);
  virtual bool FillDataFormat(TDataFormat_tag& dataFormat, TUFRresult& result);
  virtual bool FillChangeFromTypeIndexes(TChangeFromTypeIndexes_tag& indexes, TUFRresult& result);
  // Called before the last open device is destroyed.
  virtual void BeforeDestroy();

  virtual bool PrintReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool PrintCorrectionReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status,
                                      TUFRresult& result);
  virtual bool PrintReceiptCopy(const TFiscalDocument_Tag& doc, TfpStatus& status,
                                TUFRresult& result);
  virtual bool PrintReport(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool CashInOut(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool CollectAll(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool PrintCustom(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool PrintLog(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool CheckMarking(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result);
  virtual bool GetDocumentData(const TFiscalDocument_Tag& doc, TfpStatus& status,
                               TUFRresult& result);
  virtual bool UnfiscalPrint(const TUnfiscal_Tag& doc, TUFRresult& result);
  virtual bool CustomerDisplay(const TUnfiscal_Tag& doc, TUFRresult& result);
  virtual bool OpenDrawer(int32_t drawerNum, TUFRresult& result);
  virtual bool Program(const TProgramFR_Tag& doc, TUFRresult& result);
  virtual bool Started(TUFRresult& result);
  virtual bool MenuOperation(const TMenuOperation& item, TMenuOperationResult& reply,
                             TUFRresult& result);
  // Leaves data null when the printer family has no Z-report data.
  virtual bool GetZReportData(std::unique_ptr<TZReportData>& data, TUFRresult& result);
  // Reads what the status object's requested fields ask for.
  virtual bool GetStatus(TUFRresult& result);

  TfpStatus& Status() { return *status_; }
  TUFRresult& OwnResult() { return *result_; }

 protected:
  TParameters& parameters_;
  TCallBacks& callbacks_;
  TLog& log_;
  platform::Clock& clock_;
  std::unique_ptr<TUFRresult> result_;
  std::unique_ptr<TfpStatus> status_;
};

// What the device needs to know of a protocol class before any object of
// it exists, and how to make one.
struct TProtoClass {
  // The clock is the device's: every wait of the protocol object runs on it.
  using Factory = std::function<std::unique_ptr<TBaseProto>(
      TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
      platform::Clock& clock)>;

  int32_t maxProtocolSupported = 0;
  int32_t requiredProtocolVersion = 0;
  int32_t errorsHistoryDepth = 0;
  std::string defaultLogName;       // default logs folder
  std::string requiredHostVersion;  // empty: any host
  Factory create;
};

// The protocol class of the base interface itself.
TProtoClass BaseProtoClass();
// The protocol class this driver is built with (defined by the printer family).
const TProtoClass& DriverProtoClass();

}  // namespace tessan
