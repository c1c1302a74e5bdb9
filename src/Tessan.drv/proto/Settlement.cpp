#include "Tessan.drv/proto/Settlement.h"

#include <array>
#include <sstream>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Text.h"
#include "fpCommon/document/Tag.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Files.h"

namespace tessan {
namespace {

constexpr const char* kFileHeader = "tessan pending document 1";

using layout::CashRegisterAnswer;
using layout::CashRegisterRequest;
using layout::FnStatusAnswer;

struct KindName {
  DocumentKind kind;
  const char* name;
  uint8_t archiveType;
};
constexpr std::array<KindName, 5> kKinds = {{
    {DocumentKind::kShiftOpening, "shift-opening", 2},
    {DocumentKind::kReceipt, "receipt", 3},
    {DocumentKind::kShiftClosing, "shift-closing", 5},
    {DocumentKind::kCorrection, "correction", 31},
    {DocumentKind::kCash, "cash", 0},
}};

const char* KindText(DocumentKind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

// FNV-1a: a fingerprint of the host's document and a check of the file,
// the same on every platform.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::string Hex64(uint64_t value) {
  return Format("%016llx", static_cast<unsigned long long>(value));
}

// The file's text up to its check line, when it starts with the header and
// the check line matches it.
std::optional<std::string> CheckedBody(const std::string& text) {
  const size_t checkAt = text.rfind("check ");
  if (checkAt == std::string::npos || text.compare(0, std::string_view(kFileHeader).size() + 1,
                                                   std::string(kFileHeader) + "\n") != 0) {
    return std::nullopt;
  }
  if (text.substr(checkAt) != "check " + Hex64(Fnv1a(text.substr(0, checkAt))) + "\n") {
    return std::nullopt;
  }
  return text.substr(0, checkAt);
}

bool ParseKind(const std::string& value, DocumentKind& kind) {
  bool known = false;
  for (const KindName& k : kKinds) {
    if (value == k.name) {
      kind = k.kind;
      known = true;
    }
  }
  return known;
}

// Sixteen lower-case hexadecimal digits, as Hex64 writes them.
bool ParseHex64(const std::string& value, uint64_t& result) {
  if (value.size() != 16) return false;
  uint64_t hash = 0;
  for (char c : value) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    hash = hash << 4 | static_cast<uint64_t>(digit);
  }
  result = hash;
  return true;
}

// One "key value" line of the file into the document; `seen` gets the
// key's bit. False for a line this writer does not write.
bool ParsePendingLine(const std::string& key, const std::string& value, PendingDocument& document,
                      int& seen) {
  if (key == "storage") {
    document.storage = value;
    seen |= 1;
    return true;
  }
  if (key == "kind") {
    seen |= 2;
    return ParseKind(value, document.kind);
  }
  if (key == "fingerprint") {
    seen |= 4;
    return ParseHex64(value, document.fingerprint);
  }
  const auto number = ParseInt64(value);
  if (!number) return false;
  if (key == "before") {
    document.before = *number;
    seen |= 8;
  } else if (key == "amount") {
    document.amount = *number;
    seen |= 16;
  } else if (key == "operation" && *number >= 0 && *number <= 0xFF) {
    document.operation = static_cast<uint8_t>(*number);
    seen |= 32;
  } else {
    return false;
  }
  return true;
}

}  // namespace

uint8_t ArchiveTypeOf(DocumentKind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.archiveType;
  }
  return 0;
}

std::string PendingText(const PendingDocument& document) {
  std::string text = std::string(kFileHeader) + "\n";
  text += std::string("kind ") + KindText(document.kind) + "\n";
  text += "fingerprint " + Hex64(document.fingerprint) + "\n";
  text += "before " + std::to_string(document.before) + "\n";
  text += "amount " + std::to_string(document.amount) + "\n";
  text += "operation " + std::to_string(document.operation) + "\n";
  text += "storage " + document.storage + "\n";
  return text + "check " + Hex64(Fnv1a(text)) + "\n";
}

std::optional<PendingDocument> ParsePending(const std::string& text) {
  const auto body = CheckedBody(text);
  if (!body) return std::nullopt;
  PendingDocument document;
  int seen = 0;
  std::istringstream lines(*body);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    if (!ParsePendingLine(line.substr(0, blank), line.substr(blank + 1), document, seen)) {
      return std::nullopt;
    }
  }
  return seen == 63 ? std::optional<PendingDocument>(document) : std::nullopt;
}

TPendingDocuments::TPendingDocuments(TLog& log, std::string path)
    : log_(log), path_(std::move(path)) {}

const std::optional<PendingDocument>& TPendingDocuments::Current() {
  if (loaded_ || path_.empty()) return current_;
  loaded_ = true;
  std::string text;
  if (!platform::ReadWholeFile(path_, text)) return current_;
  current_ = ParsePending(text);
  if (current_) {
    log_.Writef(kLogWarning, "A %s sent before the driver was last closed is not settled yet",
                KindText(current_->kind));
  } else {
    log_.Writef(kLogWarning, "The file %s holds no pending document this driver wrote; ignored",
                path_.c_str());
  }
  return current_;
}

void TPendingDocuments::Keep(const PendingDocument& document) {
  loaded_ = true;
  current_ = document;
  if (!path_.empty() && !platform::ReplaceFileDurably(path_, PendingText(document))) {
    // The mark in memory still guards this process; only a host killed in
    // the middle of this document loses it.
    log_.Writef(kLogWarning, "Can not write %s: a repeat from a new process is not recognised",
                path_.c_str());
  }
}

void TPendingDocuments::Clear() {
  const bool onDisk = current_.has_value() || !loaded_;
  loaded_ = true;
  current_.reset();
  if (!path_.empty() && onDisk) platform::RemoveFile(path_);
}

uint64_t DocumentFingerprint(const T_Tag& doc) {
  std::ostringstream text;
  doc.Node().print(text, "", pugi::format_raw);
  return Fnv1a(text.str());
}

TSettlement::TSettlement(TPrinter& printer, uint64_t fingerprint, DocumentKind kind, bool durable)
    : printer_(printer), fingerprint_(fingerprint), kind_(kind), durable_(durable) {}

std::optional<int64_t> TSettlement::Position(TUFRresult& result) {
  if (kind_ == DocumentKind::kCash) {
    if (!printer_.Execute(Request<CashRegisterRequest>().Set<CashRegisterRequest::Register>(
                              kCashInDrawerRegister),
                          result)) {
      return std::nullopt;
    }
    const auto cash = printer_.Answer<CashRegisterAnswer>().Find<CashRegisterAnswer::Value>();
    if (!cash) result.Set(kLogicBadAnswerFormat, "The cash register's answer is too short");
    return cash;
  }
  if (!printer_.QueryFnStatus(result)) return std::nullopt;
  const auto last = printer_.State().lastFnDocument;
  if (!last) {
    result.Set(kLogicBadAnswerFormat,
               "The storage's status answer does not hold its last document number");
    return std::nullopt;
  }
  return static_cast<int64_t>(*last);
}

bool TSettlement::Arm(int64_t amount, uint8_t operation, TUFRresult& result) {
  armed_ = false;
  TUFRresult check;
  const auto position = Position(check);
  if (!position) {
    if (IsLinkFailure(check.Code())) {
      result.SetFrom(check);
      return false;
    }
    printer_.Log().Write(kLogWarning,
                         "The document can not be settled if it fails: " + check.FullText());
    return true;
  }
  armedDocument_ = PendingDocument{fingerprint_, kind_, *position, amount, operation, {}};
  if (kind_ != DocumentKind::kCash) {
    armedDocument_.storage = printer_.Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>();
  }
  armed_ = true;
  if (durable_) printer_.Pending().Keep(armedDocument_);
  return true;
}

void TSettlement::Made() {
  if (durable_) printer_.Pending().Clear();
}

void TSettlement::Abandon() {
  if (durable_ && armed_) printer_.Pending().Clear();
}

TSettlement::Outcome TSettlement::AfterFailure(const TUFRresult& failure) {
  if (!armed_) return Outcome::kUnknown;
  TUFRresult check;
  const auto position = Position(check);
  if (!position) {
    printer_.Log().Write(kLogWarning, "The printer can not tell whether the document was made (" +
                                          failure.FullText() + "): " + check.FullText());
    return Outcome::kUnknown;
  }
  return Compare(armedDocument_, *position, check);
}

TSettlement::Outcome TSettlement::CheckRepeat(TUFRresult& result) {
  const std::optional<PendingDocument> pending = printer_.Pending().Current();
  if (!pending) return Outcome::kNotMade;
  if (pending->fingerprint != fingerprint_ || pending->kind != kind_) {
    // Any other document settles the pending one for good: the host moved on.
    printer_.Pending().Clear();
    return Outcome::kNotMade;
  }
  TUFRresult check;
  const auto position = Position(check);
  if (!position) {
    if (IsLinkFailure(check.Code())) {
      result.SetFrom(check);
      return Outcome::kUnknown;
    }
    printer_.Log().Write(kLogWarning,
                         "The repeated document can not be settled: " + check.FullText());
    printer_.Pending().Clear();
    return Outcome::kNotMade;
  }
  if (kind_ != DocumentKind::kCash && !pending->storage.empty()) {
    const std::string storage = printer_.Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>();
    if (!storage.empty() && storage != pending->storage) {
      printer_.Log().Writef(kLogWarning,
                            "The pending document was sent to the storage %s, this is %s; ignored",
                            pending->storage.c_str(), storage.c_str());
      printer_.Pending().Clear();
      return Outcome::kNotMade;
    }
  }
  const Outcome outcome = Compare(*pending, *position, check);
  if (outcome == Outcome::kMade) {
    printer_.Log().Writef(kLogWarning,
                          "The repeated %s was made before its answer was lost (document %u)",
                          KindText(kind_), document_);
  } else if (outcome == Outcome::kUnknown) {
    result.SetFrom(check);
  }
  return outcome;
}

TSettlement::Outcome TSettlement::Compare(const PendingDocument& expected, int64_t now,
                                          TUFRresult& result) {
  Outcome outcome = Outcome::kNotMade;
  if (kind_ == DocumentKind::kCash) {
    outcome = now == expected.before + expected.amount ? Outcome::kMade : Outcome::kNotMade;
  } else if (now > expected.before) {
    document_ = static_cast<uint32_t>(expected.before + 1);
    outcome = IsThisDocument(expected, document_, result);
  }
  if (outcome != Outcome::kUnknown && durable_) printer_.Pending().Clear();
  return outcome;
}

TSettlement::Outcome TSettlement::IsThisDocument(const PendingDocument& expected, uint32_t number,
                                                 TUFRresult& result) {
  StoredDocument found;
  if (!printer_.FindDocument(number, found, result)) {
    printer_.Log().Writef(kLogWarning, "The storage's document %u can not be read: %s", number,
                          result.FullText().c_str());
    return Outcome::kUnknown;
  }
  const bool sameType = found.type == ArchiveTypeOf(kind_);
  const bool sameTotal = !found.total || kind_ == DocumentKind::kShiftOpening ||
                         kind_ == DocumentKind::kShiftClosing || *found.total == expected.amount;
  const bool sameOperation =
      expected.operation == 0 || !found.operation || *found.operation == expected.operation;
  if (sameType && sameTotal && sameOperation) {
    found_ = found;
    return Outcome::kMade;
  }
  printer_.Log().Writef(kLogWarning, "The storage's document %u (type %u) is not the %s sent",
                        number, found.type, KindText(kind_));
  return Outcome::kNotMade;
}

}  // namespace tessan
