// TPrinter: the printer as every document operation sees it. It runs
// commands through the link, keeps what the state and shift queries last
// reported, and carries the procedures that all documents share: the print
// wait, the clean-up of an unfinished document, settings-table reads and
// writes, fiscal attributes as TLV and the limits check.
//
// The document areas (receipt, reports and shift, non-fiscal printing,
// programming, fiscal storage and status) depend on this class and on the
// start-up settings only, never on each other or on TProto.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Tessan.drv/command/Layout.h"
#include "base/DateTime.h"
#include "fpCommon/host/Status.h"
#include "platform/Clock.h"

namespace tessan {

class TLowLvl;
class TLog;
class TCallBacks;
class TParameters;
class TUFRresult;
class TPendingDocuments;

// FFD versions by the code the printer keeps in table 17, row 1, field 17.
inline constexpr uint8_t kFfdVersionCount = 5;
inline constexpr uint8_t kFfd105 = 2;
inline constexpr uint8_t kFfd11 = 3;
inline constexpr uint8_t kFfd12 = 4;
const char* FfdVersionName(uint8_t index);  // "1.0 Beta" ... "1.2"

// Printer modes (the low four bits of the mode byte).
inline constexpr uint8_t kModeShiftOpen = 2;
inline constexpr uint8_t kModeShiftOver24h = 3;
inline constexpr uint8_t kModeShiftClosed = 4;
inline constexpr uint8_t kModeDocumentOpen = 8;

// Submodes of the state answer: idle, the paper end stopped a print (no
// paper, passive or active; paper back, waiting to be told to go on), and a
// long report printing.
inline constexpr uint8_t kSubmodeIdle = 0;
inline constexpr uint8_t kSubmodePassivePaperOut = 1;
inline constexpr uint8_t kSubmodeActivePaperOut = 2;
inline constexpr uint8_t kSubmodeAfterPaperOut = 3;
inline constexpr uint8_t kSubmodeLongReport = 4;

// What the state query (11) and the shift query (FF40) last reported.
struct PrinterState {
  uint16_t documentNumber = 0;
  uint16_t flags = 0;
  uint8_t modeByte = 0;  // low four bits the mode, high four its state
  uint8_t submode = 0;
  std::string serialNumber;  // decimal text of the 32-bit serial
  uint16_t lastClosedShift = 0;
  TDateTime deviceTime = 0;
  uint8_t operatorNumber = 0;  // whose password the printer recognised
  uint8_t fnOpenDocument = 0;  // the storage's open document (FF01), 0 for none
  // The storage's last fiscal document (FF01); unknown when its answer was
  // too short to hold it.
  std::optional<uint32_t> lastFnDocument;
  uint8_t fnShiftOpen = 0;
  uint16_t fnShiftNumber = 0;
  uint16_t receiptNumberInShift = 0;

  uint8_t Mode() const { return modeByte & 0x0F; }
  ShiftState Shift() const;
  // The number of the last closed shift by the fiscal storage.
  uint16_t FnLastClosedShift() const;
};

// What the storage's archive keeps of a fiscal document (FF0A).
struct StoredDocument {
  uint8_t type = 0;  // 2 shift opening, 3 receipt, 5 shift closing, 31 correction...
  std::optional<TDateTime> time;
  uint32_t number = 0;
  uint32_t sign = 0;                 // the fiscal sign
  std::optional<uint8_t> operation;  // receipts: the calculation sign (tag 1054)
  std::optional<int64_t> total;      // receipts: the total in kopecks
};

// What construction read once and the parameters the operations use; not
// refreshed later.
struct PrinterSettings {
  uint8_t ffdVersion = kFfd12;
  int32_t lineLength = 0;
  int32_t boldLineLength = 0;
  int32_t defaultFont = -1;
  int32_t serialSource = 0;  // UseFnSerial
  std::string cashierNamePrefix;
  bool suppressItemKindLine = false;
  uint8_t defaultTaxation = 0;  // bit mask
  int32_t unfiscalLineDelay = 0;
  bool vat57Supported = false;
  bool vat22Supported = false;
};

class TPrinter {
 public:
  TPrinter(TLowLvl& link, TLog& log, TCallBacks& callbacks, platform::Clock& clock,
           TParameters& parameters, TUFRresult& ownResult);
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The command executor: success means the answer arrived with device
  // error code 0. The answer stays readable until the next command, after a
  // device error as well. A request with a value its field cannot hold is
  // not sent: it fails with code 200 and the field's limits.
  bool Execute(const CommandRequest& request, TUFRresult& result);
  // A command without parameters (checked while compiling).
  bool Execute(BareCommand command, TUFRresult& result);
  // The last command's answer by the answer layout of that command; another
  // command's layout is an internal error.
  template <typename L>
  AnswerReader<L> Answer() const {
    CheckAnswerOf(L::kCodes);
    return AnswerReader<L>(AnswerBytes());
  }
  // The device error code of the last answer; nullopt when none came.
  std::optional<uint8_t> DeviceError() const;
  // Whether `result` is the printer's refusal of a command while it is
  // still busy with what it printed last (0x50, or 0x58 waiting to go on):
  // the same command a moment later is answered.
  bool IsBusyRefusal(const TUFRresult& result) const;
  // Runs `attempt`; a busy refusal is waited out with the print wait and the
  // attempt made again, a few times.
  bool WhenIdle(const std::function<bool(TUFRresult&)>& attempt, TUFRresult& result);

  // 11: document number, flags, mode, submode, serial, last closed shift and
  // the printer's clock. An invalid clock fails with code 200.
  bool QueryState(TUFRresult& result);
  // FF40: the fiscal storage's shift flag, shift number and receipt number.
  bool QueryShift(TUFRresult& result);

  // Waits until the printer has finished printing (submode 0): asks the
  // operator for paper, continues an interrupted print and sleeps while it
  // prints, never asking the printer more than a few times a second. With
  // askOperator the dialog offers Cancel as well. Paper that the operator
  // does not load, and a printer that stays busy for longer than any report
  // prints, fail the wait with code 200 and what the printer reports.
  bool WaitPrinting(bool askOperator, TUFRresult& result);
  // Before every document and after a failed one: waits for printing, voids
  // an open receipt and cancels an open fiscal-storage document.
  bool CleanUp(bool askOperator, TUFRresult& result);
  // The clean-up after a failed document, into the own result: whatever
  // goes wrong in it, the failure the host is told of stays.
  void CleanUpAfterFailure();

  // The value of a settings-table field (the answer from byte 1 on).
  bool ReadField(uint8_t table, uint16_t row, uint8_t field, Bytes& value, TUFRresult& result);
  // Writes a field, cut or padded with zero bytes to the field's size, unless
  // it already holds that value. `replaced`, when given, receives the value
  // the write replaces once the write is sent, whatever its outcome
  // (untouched when nothing was sent).
  bool WriteField(uint8_t table, uint16_t row, uint8_t field, Bytes value, TUFRresult& result,
                  std::optional<Bytes>* replaced = nullptr);
  // The setting by which documents print on paper (0) or not (1).
  bool WritePrintSetting(uint8_t value, TUFRresult& result,
                         std::optional<Bytes>* replaced = nullptr);
  // A value of that setting a document could not put back: the clean-up
  // before the next document writes it.
  void RestorePrintSettingLater(uint8_t value) { printSettingToRestore_ = value; }

  // Fiscal attributes: of the document as a whole (FF0C), of the item just
  // registered (FF4D), a text in code page 866 cut to maxLength and padded
  // with blanks when asked, and a date-time as Unix seconds.
  bool SendAttribute(uint16_t tag, std::string_view value, TUFRresult& result);
  bool SendOperationAttribute(uint16_t tag, std::string_view value, TUFRresult& result);
  bool SendTextAttribute(uint16_t tag, size_t maxLength, std::string_view utf8, bool pad,
                         TUFRresult& result);
  bool SendTimeAttribute(uint16_t tag, TDateTime value, TUFRresult& result);

  // The serial number the host sees, by UseFnSerial: 0 the printer's, 1 the
  // fiscal storage's, 2 both joined by "#".
  bool SerialText(std::string& text, TUFRresult& result);
  // FF01: the storage's open document and, when the answer holds it, its
  // last fiscal document, into the state. Operations read only the bytes
  // they need, so a shorter answer of another firmware fails none of them.
  bool QueryFnStatus(TUFRresult& result);
  // FF01: the fiscal storage's number, trimmed.
  bool FnNumber(std::string& number, TUFRresult& result);

  // FF0A: what the storage keeps of one fiscal document; false with the
  // failure in the result when it does not keep it or the link fails.
  bool FindDocument(uint32_t number, StoredDocument& found, TUFRresult& result);

  // Empty when minimum <= value <= maximum, else the message naming it.
  static std::string LimitsMessage(std::string_view name, int64_t value, int64_t minimum,
                                   int64_t maximum);
  // As above; a value outside puts code 200 and the message into the result.
  static bool CheckLimits(std::string_view name, int64_t value, int64_t minimum, int64_t maximum,
                          TUFRresult& result);

  // A message for the operator through the host's dialog callback; returns
  // the host's answer.
  int32_t ShowMessage(const std::string& caption, const std::string& text, bool offerCancel);
  // The paper-out dialog of the print wait and the Z report; true when the
  // operator confirmed that paper is back.
  bool AskForPaper(bool offerCancel);

  const PrinterState& State() const { return state_; }
  PrinterSettings& Settings() { return settings_; }
  const PrinterSettings& Settings() const { return settings_; }
  TLog& Log() { return log_; }
  platform::Clock& Clock() { return clock_; }
  TParameters& Parameters() { return parameters_; }
  TUFRresult& OwnResult() { return ownResult_; }

  // When the non-fiscal print last cut the paper (0: never).
  TDateTime lastCutTime = 0;

  // The fiscal document whose outcome is not settled yet (see
  // Settlement.h), and where it is kept across processes: files in
  // `folder` whose names begin with `prefix`.
  TPendingDocuments& Pending() { return *pending_; }
  void KeepPendingIn(std::string folder, std::string prefix);

 private:
  const Bytes& AnswerBytes() const;
  void CheckAnswerOf(std::span<const uint16_t> codes) const;

  TLowLvl& link_;
  TLog& log_;
  TCallBacks& callbacks_;
  platform::Clock& clock_;
  TParameters& parameters_;
  TUFRresult& ownResult_;
  PrinterState state_;
  PrinterSettings settings_;
  std::unique_ptr<TPendingDocuments> pending_;
  std::optional<uint8_t> printSettingToRestore_;
};

// True when every value of the request fits its field; otherwise code 200
// and the field's limits go into the result, and the request must not go out.
bool CheckRequest(const CommandRequest& request, TUFRresult& result);

// Result codes of a broken link, after which the printer may or may not
// have carried out the command under way.
bool IsLinkFailure(int32_t code);

// Money in kopecks (any hundredths) with two decimals and a point: "-1.50".
std::string MoneyText(int64_t hundredths);

// The texts of the paper-out dialog.
inline constexpr const char* kPaperOutCaption = "Закончилась чековая лента";
std::string PaperOutText();

}  // namespace tessan
