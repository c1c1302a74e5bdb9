// The mark of a fiscal document in flight: its file form and its store.
#include <array>
#include <sstream>

#include "Tessan.drv/proto/Settlement.h"
#include "base/Text.h"
#include "fpCommon/document/Tag.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Files.h"

namespace tessan {
namespace {

constexpr const char* kFileHeader = "tessan pending document 2";

struct KindName {
  DocumentKind kind;
  const char* name;
  uint8_t archiveType;
};
constexpr std::array<KindName, 6> kKinds = {{
    {DocumentKind::kShiftOpening, "shift-opening", 2},
    {DocumentKind::kReceipt, "receipt", 3},
    {DocumentKind::kShiftClosing, "shift-closing", 5},
    {DocumentKind::kSettlementsReport, "settlements-report", 21},
    {DocumentKind::kCorrection, "correction", 31},
    {DocumentKind::kCash, "cash", 0},
}};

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
  for (const KindName& k : kKinds) {
    if (value == k.name) {
      kind = k.kind;
      return true;
    }
  }
  return false;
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

// Lines whose value is a number: the key, its bit, where it goes.
bool ParseNumberLine(const std::string& key, int64_t number, PendingDocument& document, int& seen) {
  if (key == "before") {
    document.before = number;
    seen |= 8;
  } else if (key == "amount") {
    document.amount = number;
    seen |= 16;
  } else if (key == "operation" && number >= 0 && number <= 0xFF) {
    document.operation = static_cast<uint8_t>(number);
    seen |= 32;
  } else if (key == "print" && number >= -1 && number <= 0xFF) {
    if (number >= 0) document.printSetting = static_cast<uint8_t>(number);
    seen |= 64;
  } else {
    return false;
  }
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
  if (key == "state") {
    seen |= 128;
    document.settled = value == "settled";
    return document.settled || value == "pending";
  }
  const auto number = ParseInt64(value);
  return number && ParseNumberLine(key, *number, document, seen);
}

constexpr int kAllLines = 255;

}  // namespace

const char* DocumentKindText(DocumentKind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

uint8_t ArchiveTypeOf(DocumentKind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.archiveType;
  }
  return 0;
}

std::string PendingText(const PendingDocument& document) {
  std::string text = std::string(kFileHeader) + "\n";
  text += std::string("state ") + (document.settled ? "settled" : "pending") + "\n";
  text += std::string("kind ") + DocumentKindText(document.kind) + "\n";
  text += "fingerprint " + Hex64(document.fingerprint) + "\n";
  text += "before " + std::to_string(document.before) + "\n";
  text += "amount " + std::to_string(document.amount) + "\n";
  text += "operation " + std::to_string(document.operation) + "\n";
  text +=
      "print " + std::to_string(document.printSetting ? int{*document.printSetting} : -1) + "\n";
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
  return seen == kAllLines ? std::optional<PendingDocument>(document) : std::nullopt;
}

uint64_t DocumentFingerprint(const T_Tag& doc) {
  std::ostringstream text;
  doc.Node().print(text, "", pugi::format_raw);
  return Fnv1a(text.str());
}

TPendingDocuments::TPendingDocuments(TLog& log, std::string folder, std::string prefix)
    : log_(log), folder_(std::move(folder)), prefix_(std::move(prefix)) {}

TPendingDocuments::~TPendingDocuments() = default;

std::string TPendingDocuments::PathFor(const std::string& storage) const {
  return folder_.empty() ? std::string() : folder_ + prefix_ + "." + storage + ".pending";
}

bool TPendingDocuments::Enter(const std::string& storage, TUFRresult& result) {
  if (holders_ > 0) {
    ++holders_;
    return true;
  }
  if (storage != storage_) {
    // Another printer behind the same device: its marks are its own.
    storage_ = storage;
    path_ = PathFor(storage);
    loaded_ = false;
    current_.reset();
  }
  if (!path_.empty()) {
    std::string error;
    switch (platform::FileLock::TryLock(path_ + ".lock", lock_, error)) {
      case platform::FileLock::Status::kLocked:
        break;
      case platform::FileLock::Status::kHeldElsewhere:
        result.Set(kLogicError, "Another program is making a fiscal document on this printer (" +
                                    path_ + ".lock is held); nothing was sent");
        log_.Write(kLogWarning, result.Message());
        return false;
      case platform::FileLock::Status::kFailed:
        result.Set(kLogicError,
                   "Can not lock the printer's document mark: " + error + "; nothing was sent");
        log_.Write(kLogError, result.Message());
        return false;
    }
    // Another process may have settled or left a mark since this one last
    // looked: the file is the truth while the lock is held.
    loaded_ = false;
  }
  holders_ = 1;
  return true;
}

void TPendingDocuments::Leave() {
  if (holders_ > 0 && --holders_ == 0) lock_.reset();
}

const std::optional<PendingDocument>& TPendingDocuments::Current() {
  if (loaded_ || path_.empty()) return current_;
  loaded_ = true;
  current_.reset();
  std::string text;
  if (!platform::ReadWholeFile(path_, text)) return current_;
  current_ = ParsePending(text);
  if (!current_) {
    log_.Writef(kLogWarning, "The file %s holds no pending document this driver wrote; ignored",
                path_.c_str());
  } else if (current_->settled) {
    current_.reset();
    // A removal that failed before: try again, quietly.
    platform::RemoveFileDurably(path_);
  }
  return current_;
}

bool TPendingDocuments::Keep(const PendingDocument& document, TUFRresult& result) {
  loaded_ = true;
  std::string error;
  if (!path_.empty() && !platform::ReplaceFileDurably(path_, PendingText(document), &error)) {
    result.Set(kLogicError, "Can not keep the document's mark, so it is not sent: " + error);
    log_.Write(kLogError, result.Message());
    return false;
  }
  current_ = document;
  return true;
}

void TPendingDocuments::Clear() {
  const std::optional<PendingDocument> was = current_;
  loaded_ = true;
  current_.reset();
  if (path_.empty()) return;
  std::string error;
  if (platform::RemoveFileDurably(path_, &error)) return;
  // A mark that stays on disk would answer a later, identical document with
  // this one's outcome: it is overwritten as settled instead.
  log_.Write(kLogError, "Can not remove the settled document's mark: " + error);
  PendingDocument settled = was.value_or(PendingDocument{});
  settled.settled = true;
  if (!platform::ReplaceFileDurably(path_, PendingText(settled), &error)) {
    log_.Write(kLogError, "Can not mark the document's mark settled either: " + error);
  }
}

}  // namespace tessan
