/*
 * Runs each fiscal document of one call through the mark table so that it is made once. Every
 * event goes through On, which looks up the table row, moves the state and, for durable documents,
 * clears the kept mark when the row says so. CheckRepeat enters the printer's mark store first and
 * settles any pending mark through SettleFound and Ask. Arm then reads the position and keeps the
 * mark, and Send runs the command and ends in Made or AfterFailure. Ask waits for printing, reads
 * the drawer or the storage's last document, checks the storage number and scans the documents
 * after the old position. The destructor leaves the store if it was entered.
 */
#include "Tessan.drv/proto/Settlement.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

namespace {

using layout::CashRegisterAnswer;
using layout::CashRegisterRequest;
using layout::FnStatusAnswer;

// How many storage documents after the position the settlement reads when
// it looks for its own (others may have come in between).
constexpr int64_t kDocumentsLookedAt = 8;

// Indexed by the enum's value, so the order must follow MarkState (kNoMark through kNotMade), as
// kEventNames must follow MarkEvent.
constexpr std::array<const char*, 5> kStateNames = {"no mark", "armed", "unknown", "made",
                                                    "not made"};
constexpr std::array<const char*, 9> kEventNames = {
    "mark found",          "other mark found",   "position read",
    "position unreadable", "command succeeded",  "command failed",
    "storage shows this",  "storage shows none", "storage cannot tell"};

}  // namespace

// A linear search over the table; the first row with both the state and the event wins, and the
// shown rows repeat no pair.
const MarkTransition* FindTransition(MarkState from, MarkEvent event) {
  for (const MarkTransition& t : kMarkTransitions) {
    if (t.from == from && t.event == event) return &t;
  }
  return nullptr;
}

// A value past the names gives "?" instead of reading outside the array.
const char* MarkStateName(MarkState state) {
  const auto i = static_cast<size_t>(state);
  return i < kStateNames.size() ? kStateNames[i] : "?";
}

const char* MarkEventName(MarkEvent event) {
  const auto i = static_cast<size_t>(event);
  return i < kEventNames.size() ? kEventNames[i] : "?";
}

TSettlement::TSettlement(TPrinter& printer, uint64_t fingerprint, DocumentKind kind, bool durable)
    : printer_(printer), fingerprint_(fingerprint), kind_(kind), durable_(durable) {}

// Only a successful EnterStore sets entered_, so each Enter is paired with exactly one Leave.
TSettlement::~TSettlement() {
  if (entered_) printer_.Pending().Leave();
}

// The state moves before the mark is touched. Only kClear acts here, and only for durable
// documents when a mark is passed. Calls without a mark, such as the first one in SettleFound and
// those in Arm, never clear it.
const MarkTransition& TSettlement::On(MarkEvent event, const PendingDocument* mark) {
  const MarkTransition* row = FindTransition(state_, event);
  if (row == nullptr) {
    throw TAssertion(Format("The settlement has no rule for \"%s\" in state \"%s\"",
                            MarkEventName(event), MarkStateName(state_)),
                     "Tessan.drv/uProto");
  }
  state_ = row->to;
  if (durable_ && mark != nullptr) {
    switch (row->mark) {
      case MarkAction::kNone:
      case MarkAction::kKeep:  // kept by Arm, which must know whether it could be
        break;
      case MarkAction::kClear:
        printer_.Pending().Clear();
        break;
    }
  }
  return *row;
}

bool TSettlement::SameDocument(const PendingDocument& mark) const {
  // A Z report is a Z report whoever asks for it: any shift closing settles
  // a pending one. Other documents are the host's whole document, its own
  // identifiers included, so that two genuine identical sales stay two.
  if (mark.kind != kind_) return false;
  // For example, a pending shift closing from any fingerprint counts as this call's, while a
  // receipt must carry the same fingerprint.
  return kind_ == DocumentKind::kShiftClosing || mark.fingerprint == fingerprint_;
}

// Cash reads the cash-in-drawer register, and anything else reads the storage status's last
// document number. An answer without the value sets kLowBadAnswer and gives nullopt.
std::optional<int64_t> TSettlement::PositionOnce(DocumentKind kind, TUFRresult& result) {
  if (kind == DocumentKind::kCash) {
    if (!printer_.Execute(Request<CashRegisterRequest>().Set<CashRegisterRequest::Register>(
                              kCashInDrawerRegister),
                          result)) {
      return std::nullopt;
    }
    const auto cash = printer_.Answer<CashRegisterAnswer>().Find<CashRegisterAnswer::Value>();
    if (!cash) result.Set(kLowBadAnswer, "The cash register's answer is too short");
    return cash;
  }
  if (!printer_.QueryFnStatus(result)) return std::nullopt;
  const auto last = printer_.State().lastFnDocument;
  if (!last) {
    result.Set(kLowBadAnswer, "The storage's status answer does not hold its last document number");
    return std::nullopt;
  }
  return static_cast<int64_t>(*last);
}

std::optional<int64_t> TSettlement::ReadPosition(DocumentKind kind, TUFRresult& result) {
  std::optional<int64_t> position;
  printer_.WhenIdle(
      [&](TUFRresult& r) {
        // Each try starts with a clear result, so an error from an earlier try does not outlive a
        // later success; position holds the last try's value.
        r.Clear();
        position = PositionOnce(kind, r);
        return position.has_value();
      },
      result);
  return position;
}

bool TSettlement::EnterStore(TUFRresult& result) {
  if (entered_ || !durable_) return true;
  // The mark belongs to the printer's storage: its number names the file.
  TUFRresult read;
  // The receipt position is read only for its storage status answer: the next line takes the
  // storage number from that last answer.
  if (!ReadPosition(DocumentKind::kReceipt, read)) {
    result.SetFrom(read);
    return false;
  }
  const std::string storage = printer_.Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>();
  if (!printer_.Pending().Enter(storage, result)) return false;
  entered_ = true;
  return true;
}

MarkEvent TSettlement::FindThisDocument(const PendingDocument& mark, int64_t now,
                                        TUFRresult& result) {
  // The scan window is capped. For example, with before 100 and now 112, documents 101 to 108 are
  // read. With now 103, only 101 to 103 are read.
  const int64_t last = std::min(now, mark.before + kDocumentsLookedAt);
  for (int64_t number = mark.before + 1; number <= last; ++number) {
    StoredDocument found;
    if (!printer_.WhenIdle(
            [&](TUFRresult& r) {
              return printer_.FindDocument(static_cast<uint32_t>(number), found, r);
            },
            result)) {
      printer_.Log().Writef(kLogWarning, "The storage's document %lld can not be read: %s",
                            static_cast<long long>(number), result.FullText().c_str());
      return MarkEvent::kStorageCannotTell;
    }
    // A missing total or calculation sign in the found document counts as a match. Totals are
    // compared only for receipts and corrections.
    const bool sameType = found.type == ArchiveTypeOf(mark.kind);
    const bool totalTells =
        mark.kind == DocumentKind::kReceipt || mark.kind == DocumentKind::kCorrection;
    const bool sameTotal = !totalTells || !found.total || *found.total == mark.amount;
    const bool sameOperation =
        mark.operation == 0 || !found.operation || *found.operation == mark.operation;
    if (sameType && sameTotal && sameOperation) {
      document_ = static_cast<uint32_t>(number);
      found_ = found;
      return MarkEvent::kStorageShowsThis;
    }
    printer_.Log().Writef(kLogWarning, "The storage's document %lld (type %u) is not the %s sent",
                          static_cast<long long>(number), found.type, DocumentKindText(mark.kind));
  }
  // Documents beyond the window were never read, so "none" cannot be claimed. In the example
  // above, 109 to 112 stay unchecked.
  if (now > last) {
    result.Set(kLogicError,
               Format("The storage holds %lld documents more than before the %s",
                      static_cast<long long>(now - mark.before), DocumentKindText(mark.kind)));
    return MarkEvent::kStorageCannotTell;
  }
  return MarkEvent::kStorageShowsNone;
}

MarkEvent TSettlement::Ask(const PendingDocument& mark, TUFRresult& result) {
  // The document may still be completing: a report that prints, or a print
  // the paper end stopped. The print is waited for first (the operator is
  // asked for paper), so that "not moved" means "not made".
  TUFRresult check;
  if (!printer_.WaitPrinting(false, check)) {
    result.SetFrom(check);
    return MarkEvent::kStorageCannotTell;
  }
  const auto position = ReadPosition(mark.kind, check);
  if (!position) {
    result.SetFrom(check);
    return MarkEvent::kStorageCannotTell;
  }
  // Cash has no storage document. For example, with before 5000 and amount -2000, it is made only
  // if the drawer now holds 3000.
  if (mark.kind == DocumentKind::kCash) {
    return *position == mark.before + mark.amount ? MarkEvent::kStorageShowsThis
                                                  : MarkEvent::kStorageShowsNone;
  }
  // The storage number comes from the status answer ReadPosition just got. A mark without a
  // storage number skips this check.
  if (!mark.storage.empty() &&
      printer_.Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>() != mark.storage) {
    result.Set(kLogicError, "The printer's storage is not the one the document was sent to");
    return MarkEvent::kStorageCannotTell;
  }
  // No new storage document at all means this one was not made.
  if (*position <= mark.before) return MarkEvent::kStorageShowsNone;
  const MarkEvent event = FindThisDocument(mark, *position, check);
  if (event == MarkEvent::kStorageCannotTell) result.SetFrom(check);
  return event;
}

// A failed write-back is only logged. It never changes the settled outcome.
void TSettlement::WriteBackPrintSetting(const PendingDocument& mark) {
  if (!mark.printSetting) return;
  TUFRresult ignored;
  if (!printer_.WritePrintSetting(*mark.printSetting, ignored)) {
    printer_.Log().Write(kLogWarning,
                         "Can not restore the printing setting: " + ignored.FullText());
  }
}

TSettlement::Outcome TSettlement::SettleFound(const PendingDocument& mark, TUFRresult& result) {
  // This On has no mark, so nothing is cleared yet. Both "found" rows ask the storage, so Ask
  // runs. The second On carries the mark and clears it on made or not made.
  const MarkTransition& found =
      On(SameDocument(mark) ? MarkEvent::kMarkFound : MarkEvent::kOtherMarkFound);
  TUFRresult asked;
  const MarkEvent event = found.ask ? Ask(mark, asked) : MarkEvent::kStorageCannotTell;
  const MarkTransition& row = On(event, &mark);
  switch (row.to) {
    case MarkState::kMade:
      WriteBackPrintSetting(mark);
      printer_.Log().Writef(kLogWarning, "The pending %s was made before its answer was lost%s",
                            DocumentKindText(mark.kind),
                            document_ != 0 ? Format(" (document %u)", document_).c_str() : "");
      return Outcome::kMade;
    case MarkState::kNotMade:
      WriteBackPrintSetting(mark);
      printer_.Log().Writef(kLogWarning, "The pending %s was not made",
                            DocumentKindText(mark.kind));
      return Outcome::kNotMade;
    // The mark stays kept for the next repeat. When Ask left no code, a generic kLogicError makes
    // the call fail.
    default:
      result.SetFrom(asked);
      if (result.Code() == 0) result.Set(kLogicError, "The printer can not tell");
      printer_.Log().Writef(kLogWarning,
                            "The printer can not tell whether the pending %s was made, so nothing "
                            "is sent: %s",
                            DocumentKindText(mark.kind), result.FullText().c_str());
      return Outcome::kUnknown;
  }
}

// A non-durable settlement has no stored mark to check and goes straight on as kNotMade.
TSettlement::Outcome TSettlement::CheckRepeat(TUFRresult& result) {
  if (!EnterStore(result)) return Outcome::kUnknown;
  const std::optional<PendingDocument> pending =
      durable_ ? printer_.Pending().Current() : std::nullopt;
  if (!pending) return Outcome::kNotMade;
  const bool same = SameDocument(*pending);
  const Outcome outcome = SettleFound(*pending, result);
  if (outcome == Outcome::kUnknown) return outcome;
  if (!same) {
    // The other document is settled; this one begins from no mark.
    state_ = MarkState::kNoMark;
    document_ = 0;
    found_.reset();
    return Outcome::kNotMade;
  }
  // kNotMade has no row for kPositionRead, so without this reset the following Arm would throw.
  if (outcome == Outcome::kNotMade) state_ = MarkState::kNoMark;
  return outcome;
}

bool TSettlement::Arm(int64_t amount, uint8_t operation, TUFRresult& result) {
  if (!EnterStore(result)) {
    // From kNoMark this row leaves the state unchanged; it only records that nothing may go out.
    On(MarkEvent::kPositionUnreadable);
    return false;
  }
  TUFRresult check;
  const auto position = ReadPosition(kind_, check);
  if (!position) {
    On(MarkEvent::kPositionUnreadable);
    if (state_ == MarkState::kArmed) return true;
    result.SetFrom(check);
    printer_.Log().Write(kLogWarning,
                         "Where the storage stands can not be read, so the document is not sent: " +
                             check.FullText());
    return false;
  }
  // The mark holds this call's fingerprint and position, the printing setting kept earlier, and
  // settled false. Non-cash marks also take the storage number from the status answer just read.
  armedDocument_ =
      PendingDocument{fingerprint_, kind_, *position, amount, operation, {}, printSetting_, false};
  if (kind_ != DocumentKind::kCash) {
    armedDocument_.storage = printer_.Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>();
  }
  // The mark must be on disk before the command goes out. If it cannot be written, the command is
  // not sent.
  if (durable_ && !printer_.Pending().Keep(armedDocument_, result)) {
    On(MarkEvent::kPositionUnreadable);
    return state_ == MarkState::kArmed;
  }
  On(MarkEvent::kPositionRead);
  return true;
}

void TSettlement::KeepPrintSetting(std::optional<uint8_t> setting) {
  printSetting_ = setting;
}

// Only an armed document moves to kMade. That row clears the durable mark.
void TSettlement::Made() {
  if (state_ == MarkState::kArmed) On(MarkEvent::kCommandSucceeded, &armedDocument_);
}

void TSettlement::Abandon() {
  // No table row covers giving up, so the kept mark is cleared directly.
  if (durable_ && state_ == MarkState::kArmed) printer_.Pending().Clear();
  state_ = MarkState::kNoMark;
}

TSettlement::Outcome TSettlement::Send(const std::function<bool()>& send, TUFRresult& result) {
  bool done = false;
  // An exception is treated as a failed send, with its text in the result. AfterFailure then asks
  // the storage, because the command may have been taken.
  try {
    done = send();
  } catch (...) {
    result.Set(kInternalException, CurrentExceptionText());
  }
  if (!done) return AfterFailure(result);
  Made();
  result.Clear();
  return Outcome::kMade;
}

TSettlement::Outcome TSettlement::AfterFailure(TUFRresult& failure) {
  // If the state is not armed, Arm never succeeded and no command went out, so nothing can have
  // been made.
  if (state_ != MarkState::kArmed) return Outcome::kNotMade;
  const MarkTransition& failed = On(MarkEvent::kCommandFailed, &armedDocument_);
  if (!failed.ask) return Outcome::kUnknown;
  TUFRresult asked;
  const MarkEvent event = Ask(armedDocument_, asked);
  const MarkTransition& row = On(event, &armedDocument_);
  switch (row.to) {
    case MarkState::kMade:
      return Outcome::kMade;
    case MarkState::kNotMade:
      return Outcome::kNotMade;
    default:
      printer_.Log().Write(kLogWarning, "The printer can not tell whether the document was made (" +
                                            failure.FullText() + "): " + asked.FullText() +
                                            "; a repeat asks the storage first");
      // The code of the failure that left the outcome unknown: the host
      // repeats on it.
      if (asked.Code() != 0) failure.SetFrom(asked);
      return Outcome::kUnknown;
  }
}

}  // namespace tessan
