/*
 * Implements the per-device object that each host export calls into. Both constructors open the
 * device in the same order: Begin builds the error history, the result, the common parameters and
 * the log, the full constructor then adds the callbacks, the driver parameters, the protocol
 * object and the init reply, and Opened writes the exit line and records initCode_. Every
 * operation builds a Call on the stack. The Call takes the recursive lock, names the operation in
 * result_ and starts the clock, then the operation logs its call line, runs its body and any
 * Always steps, and Finish writes the exit line and returns result_'s code. result_ must exist
 * before any Call is built, because the Call writes into it throughout.
 */
#include "fpCommon/host/Device.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/diag/CrashReport.h"
#include "fpCommon/diag/ErrorsHistory.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/DriverInfo.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/i18n/MessageCatalogue.h"
#include "fpCommon/log/Log.h"
#include "platform/HostCode.h"

namespace tessan {
namespace {

// Appended to every exit line, so each call's block in the log ends with blank lines.
constexpr const char* kExitTail = "\r\n\r\n\r\n";
constexpr size_t kReplyLimit = 524288;  // host reply buffers hold 0x80000 bytes

// Copies a reply text and its terminating zero into a host buffer, cut so
// that text and zero fit the buffer size the host interface promises.
// A buffer that points nowhere raises platform::HostFault.
void CopyReply(char* buffer, const std::string& text) {
  // Example: a 600000-byte reply is cut to 524287 bytes, and the zero lands at index 524287, so
  // exactly 524288 bytes are written.
  const size_t n = std::min(text.size(), kReplyLimit - 1);
  platform::CopyToHost(buffer, text.c_str(), n);
  platform::CopyToHost(buffer + n, "", 1);
}

// Throws rather than clamps. In CreateLog the throw reaches its catch-all, which falls back to a
// default log.
int32_t Fit32(int64_t value, const char* name) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw TException(Format("Parameter %s value %lld does not fit 32 bits", name,
                            static_cast<long long>(value)));
  }
  return static_cast<int32_t>(value);
}

}  // namespace

std::string ElapsedText(TDateTime start, TDateTime end) {
  const double days = end - start;
  // A negative span, with end before start, is shown as zero.
  const TDateTime elapsed = days > 0 ? days : 0;
  std::string text = FormatDateTime("hh:nn:ss.zzz", elapsed);
  size_t skip = 0;
  // Stops one short of the end, so at least one character survives. Example: "00:00:01.234" gives
  // "1.234", and "00:00:00.000" gives "0".
  while (skip + 1 < text.size() && !(text[skip] >= '1' && text[skip] <= '9'))
    ++skip;
  return text.substr(skip);
}

void PutHostShortString(uint8_t* buffer, int32_t max, const std::string& text) {
  if (buffer == nullptr || max < 0) return;
  // Example: max 10 and the 13-character text "Version 1.2.3" give length byte 10 followed by
  // "Version 1.".
  const size_t n = std::min<size_t>({text.size(), static_cast<size_t>(max), 255});
  const auto length = static_cast<uint8_t>(n);
  platform::CopyToHost(buffer, &length, 1);
  platform::CopyToHost(buffer + 1, text.data(), n);
}

// The common frame of a host call: lock, call line, body under a guard, the
// failure rule, exit line.
class TUFRdevice::Call {
 public:
  // guard_ is declared right after device_, so the lock is held before the operation name and
  // callStart_ are set. It is released only when the Call is destroyed, which happens after Finish
  // has produced the return value.
  Call(TUFRdevice& device, const char* stage, const char* exitName)
      : device_(device), guard_(device.lock_), stage_(stage), exitName_(exitName) {
    device_.result_->SetOperation(stage_);
    device_.callStart_ = device_.clock_.Now();
  }

  // The text is built inside the try, so a formatter that throws costs only the detail, not the
  // call. A null function logs just "call" and the stage.
  void LogCall(const std::function<std::string()>& text) {
    try {
      const std::string details = text ? text() : std::string();
      device_.WriteLog(kLogExport,
                       "call " + stage_ + (details.empty() ? std::string() : " " + details));
    } catch (...) {
      device_.WriteLog(kLogError, "call " + stage_ + " (logging XML data exception)");
    }
  }

  // Runs the body, which returns the protocol operation's success flag.
  void Run(const std::function<bool()>& body) {
    try {
      // NeedProto leaves its own error when there is no protocol object. A body that reports
      // failure without setting a code gets "Unfilled result", so a failure is never returned as
      // code 0.
      if (device_.NeedProto() && !body() && device_.result_->Code() == 0) {
        device_.result_->Set(kLowInternalError, "Unfilled result");
      }
    } catch (...) {
      Caught();
    }
  }

  // A step that runs whatever happened before (filling the host's record).
  void Always(const std::function<void()>& step) {
    try {
      // Exceptions here go through the same Caught rule as the body, so a failing host-record
      // write shows in the result.
      step();
    } catch (...) {
      Caught();
    }
  }

  int32_t Finish() {
    // parameterText and replyText are whatever the operation set on the Call before this point.
    device_.ExitLine(exitName_, parameterText, exceptionReport_, replyText);
    return device_.result_->Code();
  }

  std::string parameterText;
  std::string replyText;

 private:
  // Called inside a handler. A refusal of the host's input is an ordinary
  // result; anything else is the driver's fault and gets a crash report.
  void Caught() {
    try {
      // Rethrows the exception being handled so its type can be tested. Outside a handler a bare
      // throw would terminate the process.
      throw;
    } catch (const TRefusal& refusal) {
      // A refusal returns before the crash report, so it gets no stack dump.
      device_.result_->Set(refusal.Code(), refusal.what());
      return;
    } catch (...) {
    }
    // The dump is kept so that Finish also writes it to the log at error level.
    exceptionReport_ = StackDump("UFR." + std::string(exitName_), device_.clock_);
    device_.result_->Set(kInternalException, exceptionReport_);
  }

  TUFRdevice& device_;
  std::lock_guard<std::recursive_mutex> guard_;
  std::string stage_;
  const char* exitName_;
  std::string exceptionReport_;
};

TUFRdevice::TUFRdevice(int32_t number, const std::string& xmlParams,
                       UFRInterfaceCallback interfaceCallback, UFRPropCallback propCallback,
                       char* xmlReturn, const TProtoClass& protoClass, platform::Clock& clock)
    : number_(number), protoClass_(protoClass), clock_(clock) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string exceptionReport;
  std::string replyText;
  try {
    // The host buffer is emptied first, so any failure below leaves the host an empty reply.
    if (xmlReturn != nullptr) platform::CopyToHost(xmlReturn, "", 1);
    if (Initialise(xmlParams, interfaceCallback, propCallback)) {
      result_->SetOperation("Device protocol");
      proto_ = protoClass_.create(*driverParams_, *result_, *log_, *callbacks_, clock_);
      // kOk is set only when the protocol's creation left code 0 and the init reply was built.
      if (result_->Code() == 0 && BuildInitReply(xmlReturn, replyText)) result_->Set(kOk);
    }
  } catch (...) {
    // This also covers a throw before result_ exists; OpeningFailed creates it.
    exceptionReport = OpeningFailed();
  }
  // Runs on success and failure alike, so each opening writes exactly one exit line.
  Opened(exceptionReport, replyText);
}

TUFRdevice::TUFRdevice(int32_t number, const std::string& fault, const TProtoClass& protoClass,
                       platform::Clock& clock)
    : number_(number), protoClass_(protoClass), clock_(clock) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string exceptionReport;
  try {
    std::string ignored;
    // Empty parameter text, so the common parameters and the log take their defaults.
    Begin("", ignored);
    // Overwrites whatever Begin left, so the fault's description is the opening's result.
    result_->Set(kInternalException, fault);
  } catch (...) {
    exceptionReport = OpeningFailed();
  }
  Opened(exceptionReport, "");
}

std::string TUFRdevice::OpeningFailed() {
  std::string report = StackDump("Initialization exception", clock_);
  // The history pointer may be null here, the same as in Begin.
  if (!result_) result_ = std::make_unique<TUFRresult>(errorsHistory_.get());
  result_->Set(kInternalException, report);
  return report;
}

void TUFRdevice::Opened(const std::string& exceptionReport, const std::string& replyText) {
  ExitLine("Init", "", exceptionReport, replyText);
  if (log_) {
    log_->EndInitBlock();
    log_->Flush();
  }
  // Taken last, after the exit line, so InitCode matches the code the log shows.
  initCode_ = result_->Code();
}

TUFRdevice::~TUFRdevice() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The protocol object refers to the parameters, log and callbacks, and the
  // result to the history: free them in that order.
  proto_.reset();
  result_.reset();
  if (log_) log_->SetWriteFailureListener(nullptr);
  errorsHistory_.reset();
  driverParams_.reset();
  callbacks_.reset();
  commonParams_.reset();
  // Written after the other parts are freed and before the log itself goes.
  WriteLog(kLogExport, "UFRDone() Stop driver");
  log_.reset();
}

bool TUFRdevice::Begin(const std::string& xmlParams, std::string& commonError) {
  // A depth of zero means no history. The result and the log listener then run without one.
  if (protoClass_.errorsHistoryDepth > 0) {
    errorsHistory_ = std::make_unique<TErrorsHistory>(protoClass_.errorsHistoryDepth, clock_);
  }
  result_ = std::make_unique<TUFRresult>(errorsHistory_.get());
  result_->SetOperation("UFR.Init");
  commonParams_ = std::make_unique<TParameters>(xmlParams, CommonParameterTable(), commonError);
  const bool logCreated = CreateLog();
  if (errorsHistory_) {
    // The log never fails a call; a disk that refuses it shows in the error
    // history the host reads with the status.
    log_->SetWriteFailureListener([history = errorsHistory_.get()](const std::string& text) {
      history->AddError(kLowInternalError,
                        ResultCodeName(kLowInternalError) + " - " + text + " in Log()");
    });
  }
  WriteLog(kLogAlways,
           Format("======================== Start %s Version %s ===============================",
                  DriverFileDescription().c_str(), DriverVersionText().c_str()));
  callStart_ = clock_.Now();
  WriteLog(kLogExport, "call UFR.Init " + xmlParams);
  return logCreated;
}

bool TUFRdevice::Initialise(const std::string& xmlParams, UFRInterfaceCallback interfaceCallback,
                            UFRPropCallback propCallback) {
  std::string commonError;
  if (!Begin(xmlParams, commonError)) return false;
  // A common-parameter error stops the opening here, after the log and the start line already
  // exist.
  if (result_->SetIfMessage(kAssertInvalidXMLInitializationParams, commonError,
                            "CommonParams create")) {
    return false;
  }

  // The callbacks are created before the driver parameters, so they exist and are logged even when
  // those parameters fail.
  callbacks_ = std::make_unique<TCallBacks>(*log_);
  callbacks_->SetDeviceNumber(number_);
  callbacks_->SetCallBacks(interfaceCallback, propCallback);

  result_->SetOperation("DriverParameters");
  std::string driverError;
  driverParams_ = std::make_unique<TParameters>(xmlParams, DriverParameterTable(), driverError);
  if (!driverError.empty()) {
    result_->Set(kAssertInvalidXMLInitializationParams, driverError, "Parameters create");
    return false;
  }

  const int32_t required = protoClass_.requiredProtocolVersion;
  // A required version of zero or less turns the check off.
  if (required > 0 && required > driverParams_->ProtocolVersion()) {
    result_->Set(kInternalException,
                 Format("The driver %s requires at least %d Protocol Version (undate Kordel or "
                        "other)",
                        DriverModuleFileName().c_str(), required),
                 "TUFRdevice.Create");
    return false;
  }
  const std::string& minimumHost = protoClass_.requiredHostVersion;
  // An empty minimum turns the check off. An empty host version fails whenever a minimum is set.
  if (!minimumHost.empty() && (driverParams_->HostVersion().empty() ||
                               !VersionAtLeast(driverParams_->HostVersion(), minimumHost))) {
    result_->Set(kInternalException,
                 Format("The driver \"%s\" requires at least \"%s\" Host version. Update Brenvik "
                        "or other. Current Host version is \"%s\"",
                        DriverModuleFileName().c_str(), minimumHost.c_str(),
                        driverParams_->HostVersion().c_str()),
                 "TUFRdevice.Create");
    return false;
  }
  result_->Set(kOk);
  return true;
}

bool TUFRdevice::CreateLog() {
  try {
    const TParameters& p = *commonParams_;
    const int32_t level = Fit32(p.GetParam(kLogLevel).Value(), "LogLevel");
    const int32_t count = Fit32(p.GetParam(kLogRotateCount).Value(), "LogRotateCount");
    const int64_t v = Fit32(p.GetParam(kLogRotateSize).Value(), "LogRotateSize");
    // Small values are megabytes, middle ones kilobytes, large ones bytes.
    const int64_t size = v < 1025 ? v * 1024 * 1024 : v < 1048577 ? v * 1024 : v;
    std::string folder = p.GetParam(kLogsFolderPath).Text();
    if (folder.empty()) folder = protoClass_.defaultLogName;
    TLog::Settings settings;
    settings.deviceNumber = number_;
    settings.folder = folder;
    settings.rotateCount = count;
    settings.rotateSize = size;
    settings.level = level;
    log_ = std::make_unique<TLog>(settings, clock_);
    // A failure here goes to the catch below while the configured log already exists, so that log
    // is kept.
    TDict::Instance().LoadLanguage(p.GetParam(kMsgLanguage).Text());
    return true;
  } catch (...) {
    const std::string report = StackDump("Log create", clock_);
    // The fallback settings are made only when no log was built, so every later WriteLog has a log
    // to write to.
    if (!log_) {
      TLog::Settings fallback;
      fallback.deviceNumber = number_;
      log_ = std::make_unique<TLog>(fallback, clock_);
    }
    result_->Set(kInternalException, report);
    return false;
  }
}

bool TUFRdevice::BuildInitReply(char* xmlReturn, std::string& replyText) {
  // A host that passes no buffer asks for no reply, and the opening still succeeds.
  if (xmlReturn == nullptr) return true;
  result_->SetOperation("XML return buffer processing");
  TOptionSet options = 0;
  proto_->GetOptions(options);
  TUFRInitXMLReturn reply(protoClass_.maxProtocolSupported, DriverFileDescription(),
                          DriverVersionText(), options);
  proto_->AddMenuItems(reply.Menu);
  bool ok = true;
  // Each fill step renames the operation first, so a failure names the step. The steps stop at the
  // first one that fails.
  result_->SetOperation("Hardware");
  ok = proto_->FillHardwareInfo(reply.Hardware, *result_);
  if (ok) {
    result_->SetOperation("DataFormat");
    ok = proto_->FillDataFormat(reply.DataFormat, *result_);
  }
  if (ok) {
    result_->SetOperation("ChangeFromTypeIndexes");
    ok = proto_->FillChangeFromTypeIndexes(reply.ChangeFromTypeIndexes, *result_);
  }
  if (!ok) {
    if (result_->Code() == 0) result_->Set(kLowInternalError, "Unfilled result");
    return false;
  }
  replyText = reply.XMLText();
  // The copy happens after replyText is set, so a faulting buffer still leaves the reply for the
  // exit line.
  CopyReply(xmlReturn, replyText);
  result_->Set(kOk);
  return true;
}

void TUFRdevice::WriteLog(int32_t level, const std::string& text) const {
  if (log_) log_->Write(level, text);
}

void TUFRdevice::ExitLine(const char* exitName, const std::string& parameterText,
                          const std::string& exceptionReport, const std::string& replyText) {
  if (!exceptionReport.empty()) WriteLog(kLogError, exceptionReport);
  if (!replyText.empty()) WriteLog(kLogExport, replyText);
  if (!result_) {
    WriteLog(kLogError, std::string("UFRResult class is not created") + kExitTail);
    return;
  }
  const std::string line =
      Format("exit UFR.%s[%s](%s) = %s%s", exitName, ElapsedText(callStart_, clock_.Now()).c_str(),
             parameterText.c_str(), result_->FullText().c_str(), kExitTail);
  // Any non-zero code raises the exit line to error level.
  WriteLog(result_->Code() == 0 ? kLogExport : kLogError, line);
}

bool TUFRdevice::NeedProto() {
  if (proto_) return true;
  result_->Set(kInternalException, "The device is not initialized: no protocol object");
  return false;
}

TUFRresult::Snapshot TUFRdevice::LastResult() const {
  // With no result yet, an empty snapshot is returned.
  return result_ ? result_->Take() : TUFRresult::Snapshot{};
}

void TUFRdevice::BeforeLastInstanceDestroyed() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (proto_) proto_->BeforeDestroy();
}

int32_t TUFRdevice::CustomerDisplay(const std::string& xmlDoc, uint32_t flags) {
  Call call(*this, "UFR.CustomerDisplay", "CustomerDisplay");
  call.LogCall([&] { return xmlDoc; });
  call.parameterText = HexU(flags, 8);
  // The parse stage and the protocol stage names, plus the flag that sends the text to the display
  // rather than the printer.
  call.Run([&] { return RunUnfiscal(xmlDoc, "CustomerDisplay", "Display", true); });
  return call.Finish();
}

int32_t TUFRdevice::UnfiscalPrint(const std::string& xmlDoc, uint32_t flags) {
  Call call(*this, "UFR.UnfiscalPrint", "UnfiscalPrint");
  call.LogCall([&] { return xmlDoc; });
  call.parameterText = HexU(flags, 8);
  call.Run([&] { return RunUnfiscal(xmlDoc, "UnfiscalPrint", "PrintUnfiscal", false); });
  return call.Finish();
}

int32_t TUFRdevice::Program(const std::string& xmlDoc) {
  Call call(*this, "UFR.Programming", "Program_");
  call.LogCall([&] { return xmlDoc; });
  call.Run([&] { return RunProgram(xmlDoc); });
  return call.Finish();
}

int32_t TUFRdevice::OpenDrawer(int32_t drawerNum) {
  Call call(*this, "UFR.OpenDrawer", "OpenDrawer");
  call.LogCall([&] { return std::to_string(drawerNum); });
  call.parameterText = std::to_string(drawerNum);
  call.Run([&] {
    result_->SetOperation("OpenDrawer");
    if (!proto_->OpenDrawer(drawerNum, *result_)) return false;
    result_->Set(kOk);
    return true;
  });
  return call.Finish();
}

int32_t TUFRdevice::Started() {
  Call call(*this, "UFR.Started", "Started");
  call.LogCall(nullptr);
  call.Run([&] {
    result_->SetOperation("Started");
    if (!proto_->Started(*result_)) return false;
    result_->Set(kOk);
    return true;
  });
  return call.Finish();
}

int32_t TUFRdevice::GetStatus(UFRStatus* status, uint32_t fields) {
  Call call(*this, "UFR.GetStatus", "GetStatus");
  int32_t recordSize = 0;
  int32_t bufferSize = 0;
  if (status != nullptr) {
    try {
      platform::CopyFromHost(&recordSize, status, sizeof recordSize);
      // XMLBufferSize is read only when the host's declared record size reaches past that field.
      if (recordSize >= static_cast<int32_t>(offsetof(UFRStatus, XMLBufferSize) + 4)) {
        platform::CopyFromHost(&bufferSize, &status->XMLBufferSize, sizeof bufferSize);
      }
    } catch (const platform::HostFault&) {
      // The catch below the read leaves the record to ToHost, which reports the fault in the
      // result.
      recordSize = -1;  // filling the record below fails and says why
    }
  }
  // Requests are reset before the call line so RequestedText shows this call's fields.
  if (proto_) proto_->Status().ResetRequests(fields);
  call.LogCall([&] {
    return Format("(%s) needs 0x%.16x requested size: %d XMLBuffer[%d]",
                  proto_ ? proto_->Status().RequestedText().c_str() : "", fields, recordSize,
                  bufferSize);
  });
  call.Run([&] {
    result_->SetOperation("GetStatus");
    if (!proto_->GetStatus(*result_)) return false;
    result_->Set(kOk);
    return true;
  });
  if (proto_) {
    call.Always([&] {
      if (status == nullptr) {
        // A null record fails the call only when nothing earlier already did, so an earlier error
        // is not hidden.
        if (result_->Code() == 0) result_->Set(kAssertInsufficientBufferSize, "UFRStatus is nil");
        return;
      }
      proto_->Status().ToHost(status, nullptr, *result_, errorsHistory_.get(), false);
    });
    call.parameterText = Format("[%s] internal size %d", proto_->Status().FilledText().c_str(),
                                static_cast<int>(sizeof(UFRStatus)));
  }
  return call.Finish();
}

int32_t TUFRdevice::FiscalDocument(const std::string& xmlDoc, UFRStatus* status,
                                   uint32_t* fieldsFilled) {
  Call call(*this, "UFR.FiscalDocument", "FiscalDocument");
  // The requests are reset with no fields, unlike GetStatus.
  if (proto_) proto_->Status().ResetRequests(0);
  call.LogCall([&] { return xmlDoc; });
  call.Run([&] { return RunFiscalDocument(xmlDoc); });
  if (proto_) {
    call.Always([&] {
      // A printed document stays printed: a missing record only means the
      // host gets no status back.
      if (status != nullptr || fieldsFilled != nullptr) {
        proto_->Status().ToHost(status, fieldsFilled, *result_, errorsHistory_.get(), true);
      }
    });
    call.parameterText = "Status[" + proto_->Status().FilledText() + "]";
  }
  return call.Finish();
}

int32_t TUFRdevice::GetZReportData(char* xmlBuffer, int32_t* bufferSize) {
  Call call(*this, "UFR.GetZReportData", "GetZReportData");
  call.LogCall(nullptr);
  int32_t capacity = 0;
  int64_t needed = 0;
  bool sizeReadable = true;
  // The capacity is read and the size zeroed before any work, so a call that fails leaves the host
  // a size of zero.
  call.Always([&] {
    if (bufferSize == nullptr) return;
    sizeReadable = false;
    platform::CopyFromHost(&capacity, bufferSize, sizeof capacity);
    const int32_t none = 0;
    platform::CopyToHost(bufferSize, &none, sizeof none);
    sizeReadable = true;
  });
  call.Run([&] {
    // Returning true keeps Run from replacing the memory-fault code with "Unfilled result".
    if (!sizeReadable) return true;  // the result already tells why
    result_->SetOperation("GetZReportData");
    std::string text;
    bool present = false;
    if (!RunZReportData(text, present)) return false;
    if (!present) {
      result_->Set(kLowInternalError, "ZReportData is nil, possibly not supported");
      return true;
    }
    call.replyText = text;
    // Example: a 99-character text needs 100 bytes. A capacity of 100 gets the copy; a capacity of
    // 99 gets the insufficient-buffer code and the size 100, so the host can retry.
    needed = static_cast<int64_t>(text.size()) + 1;
    if (bufferSize != nullptr) {
      const auto size = static_cast<int32_t>(needed);
      platform::CopyToHost(bufferSize, &size, sizeof size);
    }
    if (xmlBuffer != nullptr && bufferSize != nullptr && needed <= capacity) {
      platform::CopyToHost(xmlBuffer, text.c_str(), static_cast<size_t>(needed));
      result_->Set(kOk);
    } else {
      // Also chosen when either pointer is null.
      result_->Set(kAssertInsufficientBufferSize, "");
    }
    return true;
  });
  call.parameterText = Format("%d -> %d", capacity, static_cast<int>(needed));
  return call.Finish();
}

int32_t TUFRdevice::GetOptions(uint64_t* options, uint8_t* driverName, int32_t driverNameMax,
                               uint8_t* versionInfo, int32_t versionInfoMax, uint8_t* driverState,
                               int32_t driverStateMax) {
  Call call(*this, "UFR.GetOptions", "GetOptions");
  call.LogCall(nullptr);
  call.Run([&] {
    result_->SetOperation("DriverOptions");
    TOptionSet set = 0;
    proto_->GetOptions(set);
    const std::string name = DriverFileDescription();
    const std::string version = DriverVersionText();
    if (options != nullptr) platform::CopyToHost(options, &set, sizeof set);
    PutHostShortString(driverName, driverNameMax, name);
    PutHostShortString(versionInfo, versionInfoMax, version);
    // The driver state is always written as an empty string.
    PutHostShortString(driverState, driverStateMax, "");
    result_->Set(kOk);
    call.parameterText =
        Format("[%s]: 0x%.16llx, %s, %s, %s", OptionNames(set).c_str(),
               static_cast<unsigned long long>(set), name.c_str(), version.c_str(), "");
    return true;
  });
  return call.Finish();
}

int32_t TUFRdevice::ArgumentFault(const char* stage, const char* exitName,
                                  const std::string& description) {
  Call call(*this, stage, exitName);
  call.LogCall(
      [] { return std::string("(an argument in host memory cannot be read or written)"); });
  // Set directly without Run, so no protocol object is needed and this code is what Finish
  // returns.
  result_->Set(kInternalException, description);
  return call.Finish();
}

int32_t TUFRdevice::MenuOperation(const std::string& xmlOperation, char* replyBuffer) {
  Call call(*this, "UFR.MenuOperation", "MenuOperation");
  call.LogCall([&] { return xmlOperation; });
  call.Run([&] {
    result_->SetOperation("MenuOperation.Create");
    std::string error;
    const TMenuOperation operation(xmlOperation, error);
    // When parsing reports an error, the code it set stands, and returning true keeps Run from
    // replacing it.
    if (result_->SetIfMessage(kAssertInvalidXMLParams, error)) return true;
    TMenuOperationResult reply(operation.operationId);
    result_->SetOperation("MenuOperation");
    if (!proto_->MenuOperation(operation, reply, *result_)) return false;
    if (replyBuffer != nullptr) {
      // The buffer is emptied before the reply is built, so a failure in XMLText leaves the host
      // an empty string.
      platform::CopyToHost(replyBuffer, "", 1);
      call.replyText = reply.XMLText();
      CopyReply(replyBuffer, call.replyText);
    }
    result_->Set(kOk);
    return true;
  });
  return call.Finish();
}

}  // namespace tessan
