// The per-printer object behind the exports. It owns everything that belongs
// to one device number (parameters, callbacks, log, result, error history,
// protocol object) and turns each host call into one protocol operation:
// serialised under its lock, logged on entry and exit, with the host's XML
// parsed into documents and the outcome left in its result.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/DateTime.h"
#include "fpCommon/host/BaseProto.h"
#include "ufr.h"

namespace tessan {

class TParameters;
class TCallBacks;
class TLog;
class TErrorsHistory;

class TUFRdevice {
 public:
  // Opens the device: reads the parameters, creates the log, the callbacks
  // and the protocol object, and writes the initialisation reply. A failure
  // leaves its code in the result; the object exists either way.
  TUFRdevice(int32_t number, const std::string& xmlParams, UFRInterfaceCallback interfaceCallback,
             UFRPropCallback propCallback, char* xmlReturn, const TProtoClass& protoClass,
             platform::Clock& clock);
  // A device whose parameter text could not be read from host memory: it
  // holds code 8 with the fault's description, and its log is made with the
  // default settings.
  TUFRdevice(int32_t number, const std::string& fault, const TProtoClass& protoClass,
             platform::Clock& clock);
  virtual ~TUFRdevice();
  TUFRdevice(const TUFRdevice&) = delete;
  TUFRdevice& operator=(const TUFRdevice&) = delete;

  // The operations of the exports. Each returns the call's result code.
  virtual int32_t CustomerDisplay(const std::string& xmlDoc, uint32_t flags);
  virtual int32_t GetStatus(UFRStatus* status, uint32_t fields);
  virtual int32_t UnfiscalPrint(const std::string& xmlDoc, uint32_t flags);
  virtual int32_t FiscalDocument(const std::string& xmlDoc, UFRStatus* status,
                                 uint32_t* fieldsFilled);
  virtual int32_t Program(const std::string& xmlDoc);
  virtual int32_t OpenDrawer(int32_t drawerNum);
  virtual int32_t GetZReportData(char* xmlBuffer, int32_t* bufferSize);
  virtual int32_t GetOptions(uint64_t* options, uint8_t* driverName, int32_t driverNameMax,
                             uint8_t* versionInfo, int32_t versionInfoMax, uint8_t* driverState,
                             int32_t driverStateMax);
  virtual int32_t Started();
  virtual int32_t MenuOperation(const std::string& xmlOperation, char* replyBuffer);
  // The export itself met a fault on host memory it reads or writes for the
  // call (the document argument, the menu's reply variable, the option
  // outputs): the call named by its stage and exit names fails with 8 and
  // the fault's description, logged as any call.
  int32_t ArgumentFault(const char* stage, const char* exitName, const std::string& description);

  int32_t Number() const { return number_; }
  // Code of the initialisation (right after construction).
  int32_t InitCode() const { return initCode_; }
  // Code and message of the latest call, safe while another call runs.
  TUFRresult::Snapshot LastResult() const;
  // Tells the protocol object that the last open device is going away.
  void BeforeLastInstanceDestroyed();

  TLog* Log() const { return log_.get(); }
  TBaseProto* Proto() const { return proto_.get(); }
  TErrorsHistory* ErrorsHistory() const { return errorsHistory_.get(); }

 private:
  class Call;

  bool Initialise(const std::string& xmlParams, UFRInterfaceCallback interfaceCallback,
                  UFRPropCallback propCallback);
  // The first steps of every opening: history, result, common parameters,
  // the log, and the start and call lines. Returns whether the log was made
  // with the configured settings.
  bool Begin(const std::string& xmlParams, std::string& commonError);
  // Inside a handler at the opening: the exception becomes code 8 with its
  // crash report, which is returned.
  std::string OpeningFailed();
  // The end of every opening: the exit line, the end of the init block.
  void Opened(const std::string& exceptionReport, const std::string& replyText);
  bool CreateLog();
  bool BuildInitReply(char* xmlReturn, std::string& replyText);
  void WriteLog(int32_t level, const std::string& text) const;
  void ExitLine(const char* exitName, const std::string& parameterText,
                const std::string& exceptionReport, const std::string& replyText);
  bool NeedProto();

  // The document steps of the operations: parse the host's XML into a
  // document, run the checks, dispatch to the protocol object.
  bool RunFiscalDocument(const std::string& xmlDoc);
  bool RunUnfiscal(const std::string& xmlDoc, const char* parseStage, const char* stage,
                   bool display);
  bool RunProgram(const std::string& xmlDoc);
  bool RunZReportData(std::string& text, bool& present);

  const int32_t number_;
  const TProtoClass& protoClass_;
  platform::Clock& clock_;
  std::unique_ptr<TParameters> commonParams_;
  std::unique_ptr<TParameters> driverParams_;
  std::unique_ptr<TLog> log_;
  std::unique_ptr<TCallBacks> callbacks_;
  std::unique_ptr<TErrorsHistory> errorsHistory_;
  std::unique_ptr<TUFRresult> result_;
  std::unique_ptr<TBaseProto> proto_;
  // A critical section: the same thread may come back in (a host dialog
  // callback that asks for the status), other threads wait.
  std::recursive_mutex lock_;
  TDateTime callStart_ = 0;
  int32_t initCode_ = 0;
};

// Runs the protocol operation of a fiscal document type: none for
// "Nothing", 106 "Unsupported Fiscal document type" for a type without one.
bool DispatchFiscalDocument(TBaseProto& proto, int32_t type, const TFiscalDocument_Tag& root,
                            TUFRresult& result);

// The elapsed time of a call as the exit line shows it: "hh:nn:ss.zzz"
// without its leading zeros and separators (1.234, 15).
std::string ElapsedText(TDateTime start, TDateTime end);

// Writes a short string into a host buffer: a length byte and at most max
// characters (max is the buffer size minus one; nothing is written when it is negative).
void PutHostShortString(uint8_t* buffer, int32_t max, const std::string& text);

}  // namespace tessan
