// Every fiscal document exactly once, whatever happens on the way.
//
// A fiscal document is made by one command: the receipt's close, the older
// correction receipt, the shift opening, the Z report, a cash deposit or
// withdrawal. When that command fails after it went out (refused, its
// answer lost, the link broken) the printer may or may not have carried it
// out. The settlement finds out instead of guessing: it notes the storage's
// last document right before the command and asks again after the failure,
// and it accepts a new document only when the storage says it is the one
// this call made (its type and total). Cash operations leave no storage
// document; the cash in the drawer tells for them.
//
// When the printer cannot be asked, the document stays pending: in memory
// and in a small file beside the device's log, written before the command
// goes out. The host's repeat of the same document, from this process or
// from a new one after the host was killed, then gets the document already
// made instead of a second one. Any other fiscal document clears the mark,
// so it can never answer a later, different sale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Tessan.drv/proto/Printer.h"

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
};

// The archive type (FF0A) of a storage document of that kind; 0 for none.
uint8_t ArchiveTypeOf(DocumentKind kind);

// A document whose command went out and whose outcome is not settled.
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
  std::string storage;  // the storage's number; empty when unknown

  bool operator==(const PendingDocument&) const = default;
};

// The file form of a pending document, checked as a whole: a line per
// field and a check line. Parse returns nullopt for anything else.
std::string PendingText(const PendingDocument& document);
std::optional<PendingDocument> ParsePending(const std::string& text);

// The pending document of one device: in memory, and in a file when the
// device has a log folder.
class TPendingDocuments {
 public:
  explicit TPendingDocuments(TLog& log, std::string path = {});

  // The pending document, read from the file the first time. A file that
  // cannot be read as one is ignored with a log line.
  const std::optional<PendingDocument>& Current();
  // Keeps it, in memory and on disk, before its command goes out.
  void Keep(const PendingDocument& document);
  void Clear();

 private:
  TLog& log_;
  std::string path_;
  bool loaded_ = false;
  std::optional<PendingDocument> current_;
};

// The host's document as the mark remembers it.
uint64_t DocumentFingerprint(const T_Tag& doc);

// One fiscal document of one host call, from the check for a repeat to its
// outcome.
class TSettlement {
 public:
  enum class Outcome {
    kMade,     // the document exists: Document() is its number (0 for cash)
    kNotMade,  // it does not exist
    kUnknown,  // the printer could not be asked
  };

  // `durable` marks documents that are the call's own; a shift opening that
  // a receipt needs first is settled, but its mark would stand for the receipt.
  TSettlement(TPrinter& printer, uint64_t fingerprint, DocumentKind kind, bool durable = true);

  // Before the call does anything: is the host repeating a document whose
  // outcome was never settled? kUnknown leaves the reason in the result.
  // Another document's mark is cleared here.
  Outcome CheckRepeat(TUFRresult& result);

  // Right before the command that makes the document: notes where the
  // storage (or the drawer) stands and keeps the mark. `amount` and
  // `operation` as in PendingDocument. False when the printer cannot be
  // asked (result set); an answer too short to tell leaves the document
  // unsettled, which is logged, and the call goes on.
  bool Arm(int64_t amount, uint8_t operation, TUFRresult& result);

  // The making command succeeded.
  void Made();
  // The making command failed with `failure`: was the document made after all?
  // kNotMade and kMade clear the mark; kUnknown keeps it for the host's repeat.
  Outcome AfterFailure(const TUFRresult& failure);
  // The call gives the document up (nothing was made).
  void Abandon();

  bool Armed() const { return armed_; }
  uint32_t Document() const { return document_; }
  // What the storage told of the document when the settlement found it made.
  const std::optional<StoredDocument>& Found() const { return found_; }

 private:
  // Whether the storage's document `number` is this call's.
  Outcome IsThisDocument(const PendingDocument& expected, uint32_t number, TUFRresult& result);
  // Where the storage or the drawer stands now; nullopt with the result set
  // when it cannot be told.
  std::optional<int64_t> Position(TUFRresult& result);
  Outcome Compare(const PendingDocument& expected, int64_t now, TUFRresult& result);

  TPrinter& printer_;
  uint64_t fingerprint_;
  DocumentKind kind_;
  bool durable_;
  bool armed_ = false;
  PendingDocument armedDocument_;
  uint32_t document_ = 0;
  std::optional<StoredDocument> found_;
};

}  // namespace tessan
