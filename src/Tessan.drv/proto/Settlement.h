// Every fiscal document exactly once, whatever happens on the way.
//
// A fiscal document is made by one command: the receipt's close, the older
// correction receipt, the shift opening, the Z report, the report on the
// state of settlements, a cash deposit or withdrawal. When that command
// fails after it went out (refused, its answer lost, the link broken) the
// printer may or may not have carried it out. The settlement finds out
// instead of guessing: it notes where the storage stands right before the
// command and asks again after the failure, and it accepts a new document
// only when the storage says it is the one this call made (its type, total
// and calculation sign). Cash operations leave no storage document; the
// cash in the drawer tells for them.
//
// The command goes out only once the position before it is known and the
// document's mark is kept: in memory, and in a file beside the device's log
// named after the printer's storage. A mark is cleared only on knowledge;
// while the printer cannot tell, the mark stays, the call fails, and every
// repeat asks the storage again before anything is sent. The host's repeat
// of the same document, from this process or from a new one after the host
// was killed, then gets the document already made instead of a second one.
// A different document settles a pending mark before it starts.
//
// The rules are the table kMarkTransitions below: the code asks it what
// each event does to the mark.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tessan.drv/proto/Printer.h"
#include "platform/Files.h"

namespace tessan {

class TPrinter;
class TLog;
class TUFRresult;
class T_Tag;

enum class DocumentKind : uint8_t {
  kShiftOpening,
  kReceipt,
  kShiftClosing,
  kCorrection,
  kCash,
  kSettlementsReport,  // the storage's report on the state of settlements
};

// The archive type (FF0A) of a storage document of that kind; 0 for none.
uint8_t ArchiveTypeOf(DocumentKind kind);
// "receipt", "shift-closing"...: the kind as the log and the mark's file name it.
const char* DocumentKindText(DocumentKind kind);

// The states of one document's mark.
enum class MarkState : uint8_t {
  kNoMark,   // nothing of this document is pending
  kArmed,    // the mark is kept and the making command may go out
  kUnknown,  // the mark is kept; whether the document exists is not known
  kMade,     // the document exists
  kNotMade,  // the document does not exist
};

// What happens to a mark.
enum class MarkEvent : uint8_t {
  kMarkFound,           // a call starts and finds this document's mark pending
  kOtherMarkFound,      // ... or another document's, which it settles first
  kPositionRead,        // where the storage stands before the command is known, the mark kept
  kPositionUnreadable,  // ... it is not known, or the mark could not be kept
  kCommandSucceeded,    // the making command's answer says done
  kCommandFailed,       // the making command failed after it went out
  kStorageShowsThis,    // the storage holds the document
  kStorageShowsNone,    // it does not, and nothing in the printer can still complete it
  kStorageCannotTell,   // the printer could not be asked, or cannot answer yet
};

enum class MarkAction : uint8_t {
  kNone,
  kKeep,   // in memory and on disk
  kClear,  // removed, or overwritten as settled when it cannot be removed
};

struct MarkTransition {
  MarkState from;
  MarkEvent event;
  MarkState to;
  MarkAction mark;
  bool ask;  // the storage is asked next
};

// The settlement's rules, one row per transition. A state and event with no
// row is a fault of the code (an internal error).
inline constexpr std::array<MarkTransition, 9> kMarkTransitions = {{
    // A repeat, and a mark another document left, are settled before
    // anything of the call is sent.
    {MarkState::kNoMark, MarkEvent::kMarkFound, MarkState::kUnknown, MarkAction::kNone, true},
    {MarkState::kNoMark, MarkEvent::kOtherMarkFound, MarkState::kUnknown, MarkAction::kNone, true},
    // Settle before you send: no command without the position and the mark.
    {MarkState::kNoMark, MarkEvent::kPositionRead, MarkState::kArmed, MarkAction::kKeep, false},
    {MarkState::kNoMark, MarkEvent::kPositionUnreadable, MarkState::kNoMark, MarkAction::kNone,
     false},
    {MarkState::kArmed, MarkEvent::kCommandSucceeded, MarkState::kMade, MarkAction::kClear, false},
    // A failure after the command went out is settled within the call.
    {MarkState::kArmed, MarkEvent::kCommandFailed, MarkState::kUnknown, MarkAction::kKeep, true},
    {MarkState::kUnknown, MarkEvent::kStorageShowsThis, MarkState::kMade, MarkAction::kClear,
     false},
    {MarkState::kUnknown, MarkEvent::kStorageShowsNone, MarkState::kNotMade, MarkAction::kClear,
     false},
    // Never forget a mark you cannot check.
    {MarkState::kUnknown, MarkEvent::kStorageCannotTell, MarkState::kUnknown, MarkAction::kKeep,
     false},
}};

// The row for a state and an event; nullptr when there is none.
const MarkTransition* FindTransition(MarkState from, MarkEvent event);
const char* MarkStateName(MarkState state);
const char* MarkEventName(MarkEvent event);

// A document whose making command may go out or went out, and whose
// outcome is not settled.
struct PendingDocument {
  uint64_t fingerprint = 0;  // of the host's document
  DocumentKind kind = DocumentKind::kReceipt;
  // The storage's last document before it; cash operations: the cash in the
  // drawer before it.
  int64_t before = 0;
  // Receipts and corrections: the total; cash operations: the change of the
  // cash in the drawer; otherwise 0.
  int64_t amount = 0;
  // Receipts: the calculation sign (1 income, 2 return of income); 0 when
  // it does not matter.
  uint8_t operation = 0;
  std::string storage;  // the storage's number
  // The printing setting (paper or none) the call replaced and could not
  // write back; written back once the document is settled.
  std::optional<uint8_t> printSetting;
  // A mark whose file could not be removed is overwritten as settled: it
  // stands for no document any more.
  bool settled = false;

  bool operator==(const PendingDocument&) const = default;
};

// The file form of a pending document, checked as a whole: a line per
// field and a check line. Parse returns nullopt for anything else.
std::string PendingText(const PendingDocument& document);
std::optional<PendingDocument> ParsePending(const std::string& text);

// The pending document of one printer: in memory, and in a file in the
// device's log folder named after the printer's storage, so that two
// printers never share one. While a fiscal call runs, the device holds an
// exclusive lock beside that file; another process that finds it held
// fails its fiscal call instead of touching the mark.
class TPendingDocuments {
 public:
  // `folder` ends with a separator; empty: the mark lives in memory only.
  TPendingDocuments(TLog& log, std::string folder = {}, std::string prefix = {});
  ~TPendingDocuments();

  // The mark file of the printer whose storage has that number.
  std::string PathFor(const std::string& storage) const;

  // Binds the store to the printer's storage and takes the lock, for one
  // fiscal call; nested calls only count. False with code 200 and the
  // reason in the result when another process holds the lock or it cannot
  // be taken.
  bool Enter(const std::string& storage, TUFRresult& result);
  void Leave();

  // The pending document, read from the file the first time. A file that
  // cannot be read as one is ignored with a log line; a settled one is no
  // pending document.
  const std::optional<PendingDocument>& Current();
  // Keeps it, in memory and on disk, before its command goes out. False
  // with code 200 and the reason in the result when the file cannot be
  // written (the command must not go out then).
  bool Keep(const PendingDocument& document, TUFRresult& result);
  void Clear();

 private:
  TLog& log_;
  std::string folder_;
  std::string prefix_;
  std::string path_;  // of the storage entered
  std::string storage_;
  int holders_ = 0;
  std::unique_ptr<platform::FileLock> lock_;
  bool loaded_ = false;
  std::optional<PendingDocument> current_;
};

// The host's document as the mark remembers it.
uint64_t DocumentFingerprint(const T_Tag& doc);

// One fiscal document of one host call, from the check for a repeat to its
// outcome. Holds the printer's mark store for the call.
class TSettlement {
 public:
  enum class Outcome {
    kMade,     // the document exists: Document() is its number (0 for cash)
    kNotMade,  // it does not exist
    kUnknown,  // the printer could not be asked
  };

  // `durable` marks documents that are the call's own; a shift opening that
  // a receipt needs first is settled, but its mark would stand for the
  // receipt, so it is kept in memory only.
  TSettlement(TPrinter& printer, uint64_t fingerprint, DocumentKind kind, bool durable = true);
  ~TSettlement();
  TSettlement(const TSettlement&) = delete;
  TSettlement& operator=(const TSettlement&) = delete;

  // Before the call does anything: is the host repeating a document whose
  // outcome was never settled? Another document's mark is settled first.
  // kMade: the document exists (answer done); kNotMade: go on and make it;
  // kUnknown: the call fails with the reason in the result, nothing sent.
  Outcome CheckRepeat(TUFRresult& result);

  // Right before the command that makes the document: notes where the
  // storage (or the drawer) stands and keeps the mark. `amount` and
  // `operation` as in PendingDocument. False when the position cannot be
  // read or the mark kept (the result says why): the command must not go
  // out, and nothing was made.
  bool Arm(int64_t amount, uint8_t operation, TUFRresult& result);
  // Before Arm: the printing setting the call replaced, kept with the mark
  // so that a repeat writes it back when the call itself could not.
  void KeepPrintSetting(std::optional<uint8_t> setting);

  // The making command succeeded.
  void Made();
  // The making command failed with `failure`: was the document made after
  // all? kNotMade and kMade clear the mark; kUnknown keeps it for the
  // host's repeat and puts into `failure` the reason it could not be told.
  Outcome AfterFailure(TUFRresult& failure);
  // The call gives the document up before its command went out.
  void Abandon();
  // After Arm: `send` sends the making command. kMade when it succeeded
  // (the result cleared) or when the storage shows the document after its
  // failure (the result still holding the failure); otherwise
  // AfterFailure's outcome. An exception from `send` is a failure whose
  // outcome only the storage can tell: the command may have been taken.
  Outcome Send(const std::function<bool()>& send, TUFRresult& result);

  MarkState State() const { return state_; }
  bool Armed() const { return state_ == MarkState::kArmed; }
  uint32_t Document() const { return document_; }
  // What the storage told of the document when the settlement found it made.
  const std::optional<StoredDocument>& Found() const { return found_; }

 private:
  // Applies the table's row for the event; false when there is none.
  const MarkTransition& On(MarkEvent event, const PendingDocument* mark = nullptr);
  // Asks the storage what became of the document the mark stands for.
  MarkEvent Ask(const PendingDocument& mark, TUFRresult& result);
  // Settles a mark the call found pending: the outcome of that document.
  Outcome SettleFound(const PendingDocument& mark, TUFRresult& result);
  // Whether the storage's documents after `mark.before`, up to `now`,
  // hold this document.
  MarkEvent FindThisDocument(const PendingDocument& mark, int64_t now, TUFRresult& result);
  // Where the storage or the drawer stands now; a refusal while the
  // printer prints is waited out. nullopt with the result set when it
  // cannot be told.
  std::optional<int64_t> ReadPosition(DocumentKind kind, TUFRresult& result);
  std::optional<int64_t> PositionOnce(DocumentKind kind, TUFRresult& result);
  // The store bound to this printer's storage for the call.
  bool EnterStore(TUFRresult& result);
  void WriteBackPrintSetting(const PendingDocument& mark);
  bool SameDocument(const PendingDocument& mark) const;

  TPrinter& printer_;
  uint64_t fingerprint_;
  DocumentKind kind_;
  bool durable_;
  bool entered_ = false;
  MarkState state_ = MarkState::kNoMark;
  PendingDocument armedDocument_;
  std::optional<uint8_t> printSetting_;
  uint32_t document_ = 0;
  std::optional<StoredDocument> found_;
};

}  // namespace tessan
