#include "matrix/MatrixRows.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "Tessan.drv/link/AltFraming.h"
#include "Tessan.drv/link/OldFraming.h"
#include "base/Text.h"
#include "core/model/PrinterModel.h"
#include "core/model/PrinterState.h"
#include "core/model/state/Archive.h"
#include "matrix/MatrixDocuments.h"
#include "platform/Process.h"
#include "rig/Rig.h"
#include "support/Documents.h"
#include "support/HostDevice.h"
#include "ufr.h"

namespace tessan::matrix {
namespace {

constexpr uint16_t kRowPort = 4400;
constexpr int32_t kDevice = 90;
// Longer than every retry and reconnection of the link, and than the
// settlement's own questions after it.
constexpr int64_t kLongSilenceMs = 600000;
// Past every byte timeout of both framings.
constexpr int64_t kDelayMs = 3000;
// The paper ends in one of the first prints of a call at most.
constexpr int kMaxPaperPrint = 8;

// Each row starts at the same moment of the printer's and the driver's
// day, so that a row run alone behaves as it does in the whole matrix.
TDateTime StartOfRow() {
  static const TDateTime start = rig::Rig::Instance().Clock().Now();
  return start;
}

std::string ProtocolName(int protocol) {
  return protocol == 0 ? "Old" : "Alternative";
}

std::string CommandName(uint16_t code) {
  return code > 0xFF ? Format("%04X", code) : Format("%02X", code);
}

bool MakesDocument(const Row& row) {
  const DocumentCase& doc = Documents()[row.document];
  return row.shiftOpen ? doc.makesInOpenShift : doc.makesInClosedShift;
}

const test::TempDir& TempLogs() {
  static const test::TempDir dir;
  return dir;
}

// A mark another row left must not meet this row's printer.
void RemoveMarks() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(LogsFolder(), ec)) {
    if (entry.path().extension() == ".pending") std::filesystem::remove(entry.path(), ec);
  }
}

std::string DeviceConfig(int protocol) {
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" + LogsFolder() +
         "</LogsFolderPath>" + rig::Rig::LinkParameters(kRowPort, protocol) +
         "</Parameters></xmlConfig>";
}

// One row's printer and device.
class Bench {
 public:
  explicit Bench(const Row& row) : row_(row), doc_(Documents()[row.document]) {
    rig::Rig& rig = rig::Rig::Instance();
    rig.Clock().Set(StartOfRow());
    rig.Place(kRowPort);
    printer_ = rig.At(kRowPort);
    printer_->Control(Format("set cash-register 241 %lld", static_cast<long long>(DrawerCash())));
    if (row.shiftOpen) printer_->Control("set shift-open 1");
    RemoveMarks();
    test::SetDialogAnswer(nullptr);
    device_ = std::make_unique<test::HostDevice>(rig::LinkedExports(), kDevice,
                                                 DeviceConfig(row.protocol));
    printer_->ForgetExecuted();
  }
  ~Bench() { test::SetDialogAnswer(nullptr); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  rig::VirtualPrinter& Printer() { return *printer_; }
  test::HostDevice& Device() { return *device_; }
  const DocumentCase& Doc() const { return doc_; }
  const Row& TheRow() const { return row_; }

  // The document, as the host sends it.
  test::Reply Call() { return doc_.menu ? device_->Menu(doc_.xml) : device_->Fiscal(doc_.xml); }

  // The host process ends and a new one opens the device again.
  void NewProcess() {
    device_.reset();
    device_ = std::make_unique<test::HostDevice>(rig::LinkedExports(), kDevice,
                                                 DeviceConfig(row_.protocol));
  }

  int64_t FaultsFired() { return printer_->Counters()["faults-fired"]; }
  PrinterCounts Counts() { return Count(*printer_, doc_); }

  // "mode 8, storage document 0x04" when the printer holds a document open.
  std::string OpenDocument() {
    const int64_t mode = ParseInt64(printer_->Get("mode")).value_or(-1);
    const int64_t fnDocument = ParseInt64(printer_->Get("fn-document")).value_or(-1);
    if ((mode & 0x0F) != 8 && fnDocument == 0) return {};
    return Format("mode 0x%02llX, storage document 0x%02llX", static_cast<long long>(mode),
                  static_cast<long long>(fnDocument));
  }

 private:
  const Row& row_;
  const DocumentCase& doc_;
  std::shared_ptr<rig::VirtualPrinter> printer_;
  std::unique_ptr<test::HostDevice> device_;
};

std::string Outcome(const test::Reply& reply) {
  return reply.code == 0 ? std::string("done")
                         : Format("failed %d \"%s\"", reply.code, reply.message.c_str());
}

std::string Others(const std::map<std::string, int>& others) {
  std::string text;
  for (const auto& [key, n] : others)
    text += (text.empty() ? "" : ", ") + key + " x" + std::to_string(n);
  return text;
}

// The calculation sign of another program's receipt: never the row's own.
std::string ForeignOperation(const DocumentCase& doc) {
  return doc.journalKind == "receipt" && doc.journalOp == "1" ? "2" : "1";
}

// Another program's receipt lands in the storage: it stands between the
// settlement's two reads and is not the row's document.
void MakeForeignReceipt(rig::VirtualPrinter& printer, uint8_t operation) {
  emu::PrinterState& state = printer.Core().Model().State();
  emu::FiscalStorage& fn = state.fn;
  const auto openDocument = fn.openDocument;
  const auto documentData = fn.documentData;
  const emu::Bytes attributes = fn.attributes;
  const std::vector<uint16_t> attributeTags = fn.attributeTags;
  fn.attributes.clear();
  fn.attributeTags.clear();
  emu::Bytes body;
  emu::PutTlv(body, 1054, emu::TlvNumber(operation, 1));
  emu::PutTlv(body, 1020, emu::TlvVln(77700));
  emu::JournalEntry entry;
  entry.operation = operation;
  entry.figures.total = 77700;
  fn.Issue(emu::fdTypes::kReceipt, printer.Core().Model().DeviceTime(), std::move(body),
           std::move(entry));
  fn.openDocument = openDocument;
  fn.documentData = documentData;
  fn.attributes = attributes;
  fn.attributeTags = attributeTags;
}

// Documents of other kinds the calls made: at most the shift opening that
// a call on a closed shift makes for itself, and another program's receipt
// where the row put one.
void CheckOthers(Bench& bench, const PrinterCounts& before, const PrinterCounts& now,
                 const char* when, RowOutcome& out) {
  std::map<std::string, int> others = OtherJournalDocuments(bench.Doc(), before, now);
  const auto opening = others.find("shift-open");
  if (opening != others.end() && !bench.TheRow().shiftOpen && opening->second == 1) {
    others.erase(opening);
  }
  if (bench.TheRow().twist == Twist::kForeign) {
    const auto foreign = others.find("receipt:" + ForeignOperation(bench.Doc()));
    if (foreign != others.end() && foreign->second == 1) others.erase(foreign);
  }
  if (!others.empty())
    out.violations.push_back(Format("%s made other documents: %s", when, Others(others).c_str()));
}

void CheckNothingOpen(Bench& bench, const char* when, RowOutcome& out) {
  const std::string open = bench.OpenDocument();
  if (!open.empty())
    out.violations.push_back(Format("%s left a document open: %s", when, open.c_str()));
}

// A document without paper must not leave the printer without paper for
// what comes next.
void CheckPrinting(Bench& bench, const char* when, RowOutcome& out) {
  const std::vector<std::string> value = bench.Printer().Control("table 17 1 7");
  if (!value.empty() && value.front() != "0") {
    out.violations.push_back(
        Format("%s left the printer not printing on paper (%s)", when, value.front().c_str()));
  }
}

// The document a faulted call made holds what the fault-free call's held
// (no position twice, none missing, the same payments).
void CheckContents(Bench& bench, const char* when, RowOutcome& out) {
  const std::string contents = Contents(bench.Printer(), bench.Doc());
  if (contents != bench.TheRow().contents) {
    out.violations.push_back(
        Format("%s made a document unlike the fault-free one: %s instead of %s", when,
               contents.c_str(), bench.TheRow().contents.c_str()));
  }
}

// A receipt's fiscal document return must name the document the journal has.
void CheckReply(Bench& bench, const test::Reply& reply, const char* when, bool faultFree,
                RowOutcome& out) {
  const std::string qr = test::QrText(reply.xml);
  if (reply.code != 0) return;
  // Receipts and correction receipts of both forms return their fiscal
  // data, unless a fault hit the reads that fetch them; the repeat of one
  // made before returns them as well.
  const std::string& kind = bench.Doc().journalKind;
  if (qr.empty() && faultFree && (kind == "receipt" || kind == "correction") &&
      MakesDocument(bench.TheRow())) {
    out.violations.push_back(Format("%s reply carries no fiscal data", when));
    return;
  }
  if (qr.empty()) return;
  const uint32_t newest = NewestNumber(bench.Printer(), bench.Doc());
  if (qr.find(Format("&i=%u&", newest)) == std::string::npos) {
    out.violations.push_back(Format("%s reply names another document: %s (the journal's is %u)",
                                    when, qr.c_str(), newest));
  }
}

// Whether the row's faults may leave the driver unable to ask the printer
// what became of the document: a printer silent for good, a second fault
// that refuses or silences what the settlement asks, a paper end the
// operator does not mend. Everywhere else a document made after a failure
// is found within the same call, and the call reports it done.
bool MayLeaveUnknown(const Row& row) {
  if (row.first.fault == Fault::kSilenced || row.twist == Twist::kPaperEnd) return true;
  // A settling read refused for good, unanswered, or answered too short to
  // read: the storage cannot tell.
  return row.second &&
         (row.second->fault == Fault::kRefusedFinal || row.second->fault == Fault::kSilenced ||
          row.second->fault == Fault::kShortAnswer);
}

const char* TwistName(Twist twist) {
  switch (twist) {
    case Twist::kNone:
      return "";
    case Twist::kNewProcess:
      return "_NewProcess";
    case Twist::kForeign:
      return "_Foreign";
    case Twist::kPaperEnd:
      return "_PaperEnd";
  }
  return "";
}

std::string FaultWhere(const FaultAt& at) {
  return Format("%sn%d_%s", CommandName(at.command).c_str(), at.occurrence, FaultName(at.fault));
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "NoFault";
    case Fault::kRefused:
      return "Refused";
    case Fault::kRefusedFinal:
      return "RefusedFinal";
    case Fault::kAnswerLost:
      return "AnswerLost";
    case Fault::kRequestLost:
      return "RequestLost";
    case Fault::kDropped:
      return "Dropped";
    case Fault::kGarbled:
      return "Garbled";
    case Fault::kTrash:
      return "Trash";
    case Fault::kDelayed:
      return "Delayed";
    case Fault::kSilenced:
      return "Silenced";
    case Fault::kSilenceEnds:
      return "SilenceEnds";
    case Fault::kSilenceEndsOnReconnect:
      return "SilenceEndsOnReconnect";
    case Fault::kAckLost:
      return "AckLost";
    case Fault::kAckGarbled:
      return "AckGarbled";
    case Fault::kShortAnswer:
      return "ShortAnswer";
    case Fault::kLongAnswer:
      return "LongAnswer";
  }
  return "?";
}

std::string FaultAt::Rule() const {
  const std::string where = Format("frame=%d,cmd=%s", occurrence, CommandName(command).c_str());
  switch (fault) {
    case Fault::kNone:
      return {};
    case Fault::kRefused:
      return "refuse:" + where + ",code=50";
    case Fault::kRefusedFinal:
      return "refuse:" + where + ",code=4F";
    case Fault::kAnswerLost:
      return "lose-answer:" + where;
    case Fault::kRequestLost:
      return "stall:" + where;
    case Fault::kDropped:
      return "close:" + where;
    case Fault::kGarbled:
      return "corrupt:" + where;
    case Fault::kTrash:
      return "trash:" + where;
    case Fault::kDelayed:
      return "delay:" + where + Format(",ms=%lld", static_cast<long long>(kDelayMs));
    case Fault::kSilenced:
      return "mute:" + where + Format(",ms=%lld", static_cast<long long>(kLongSilenceMs));
    case Fault::kSilenceEnds:
    case Fault::kSilenceEndsOnReconnect:
      return "mute:" + where + Format(",ms=%lld", static_cast<long long>(silenceMs));
    case Fault::kAckLost:
      return "lose-ack:" + where;
    case Fault::kAckGarbled:
      return "garble-ack:" + where;
    case Fault::kShortAnswer:
      return "short-answer:" + where;
    case Fault::kLongAnswer:
      return "long-answer:" + where;
  }
  return {};
}

std::string Row::Name() const {
  std::string name = Documents()[document].name + (shiftOpen ? "_ShiftOpen_" : "_ShiftClosed_") +
                     ProtocolName(protocol);
  if (twist == Twist::kPaperEnd) return name + Format("_PaperEndInPrint%d", paperPrint);
  if (first.fault == Fault::kNone) return name + "_NoFault";
  name += Format("_k%02d_", position) + FaultWhere(first);
  if (second) name += Format("_then_a%02d_", secondPosition) + FaultWhere(*second);
  return name + TwistName(twist);
}

std::string Row::Describe() const {
  std::string text = Documents()[document].name + ", shift " + (shiftOpen ? "open" : "closed") +
                     ", " + ProtocolName(protocol) + " protocol";
  if (twist == Twist::kPaperEnd) {
    return text + Format(", the paper ends in print %d of the call", paperPrint);
  }
  if (first.fault == Fault::kNone) return text + ", no fault";
  text += Format(", command %d of %d (%s, its #%d), ", position + 1, sequenceSize,
                 CommandName(first.command).c_str(), first.occurrence) +
          FaultName(first.fault);
  if (second) {
    text += Format("; then command %d after it (%s, its #%d), ", secondPosition + 1,
                   CommandName(second->command).c_str(), second->occurrence) +
            FaultName(second->fault);
  }
  switch (twist) {
    case Twist::kNewProcess:
      return text + "; the host repeats from a new process";
    case Twist::kForeign:
      return text + "; another program's receipt lands in the storage";
    default:
      return text;
  }
}

std::string Row::Rules() const {
  if (twist == Twist::kPaperEnd) return Format("set paper-out-on-print %d", paperPrint);
  std::string rules = first.Rule();
  if (second) rules += " then " + second->Rule();
  return rules;
}

std::string LogsFolder() {
  static const std::string folder = [] {
    std::string kept = platform::GetEnv("TESSAN_MATRIX_LOGS");
    if (kept.empty()) return TempLogs().Path();
    if (kept.back() != '/') kept += '/';
    return kept;
  }();
  return folder;
}

namespace {

// What a faulted call showed when it ran to learn the rows built on it.
struct Calibration {
  std::vector<uint16_t> after;  // commands executed after the first fault fired
  bool paperEnded = false;
};

Calibration Calibrate(const Row& row) {
  Calibration c;
  Bench bench(row);
  if (row.twist == Twist::kPaperEnd) {
    test::SetDialogAnswer([](const std::string&) { return static_cast<int32_t>(UFR_MR_CANCEL); });
    bench.Printer().Control(Format("set paper-out-on-print %d", row.paperPrint));
  } else {
    bench.Printer().Control("fault add " + row.first.Rule());
  }
  bench.Call();
  rig::VirtualPrinter& printer = bench.Printer();
  c.paperEnded = printer.Get("paper") == "0";
  if (printer.FirstFaultAtMs() < 0) return c;
  const std::vector<uint16_t>& executed = printer.Executed();
  c.after.assign(executed.begin() + std::min<ptrdiff_t>(printer.FirstFaultAfter(),
                                                        static_cast<ptrdiff_t>(executed.size())),
                 executed.end());
  return c;
}

// How long the link tries a command over TCP before it connects anew and
// tries it once more, and how long that second round takes while the
// printer stays silent: from the framings' own limits (the old framing:
// no ACK, then an ENQ and nine rounds of NAK, pause and ENQ; coming back,
// it probes for the answer the printer holds; the alternative framing:
// three attempts each round, each waiting for the answer's first byte).
int64_t FirstRoundMs(int protocol) {
  if (protocol == 0) {
    return 2 * TOldFraming::kHandshakeTimeoutMs +
           (TOldFraming::kRecoveryTries - 1) *
               (TOldFraming::kRecoveryPauseMs + TOldFraming::kHandshakeTimeoutMs);
  }
  return int64_t{TAltFraming::kAttempts} * TAltFraming::kFirstByteTimeoutMs;
}
int64_t SecondRoundMs(int protocol) {
  return protocol == 0 ? int64_t{TOldFraming::kProbeTries} * TOldFraming::kHandshakeTimeoutMs
                       : FirstRoundMs(protocol);
}

// A silence that ends right after the link connected anew for the command
// (it must fetch the answer the printer holds), or a second into the
// settlement's first question after the link gave up on the command.
int64_t SilenceEndingOnReconnect(int protocol) {
  return FirstRoundMs(protocol) + 1;
}
int64_t SilenceEndingInSettlement(int protocol) {
  return FirstRoundMs(protocol) + SecondRoundMs(protocol) + 1000;
}

std::vector<Fault> SingleFaults(int protocol) {
  std::vector<Fault> faults = {Fault::kRefused,     Fault::kRefusedFinal, Fault::kAnswerLost,
                               Fault::kRequestLost, Fault::kDropped,      Fault::kGarbled,
                               Fault::kTrash,       Fault::kDelayed,      Fault::kSilenced,
                               Fault::kShortAnswer, Fault::kLongAnswer};
  if (protocol == 0) {
    faults.push_back(Fault::kAckLost);
    faults.push_back(Fault::kAckGarbled);
  }
  return faults;
}

// The faults a link that has just come back, or a printer still busy,
// puts on the settlement's questions.
constexpr Fault kSecondFaults[] = {Fault::kRefused, Fault::kRefusedFinal, Fault::kAnswerLost,
                                   Fault::kDropped, Fault::kSilenced,     Fault::kShortAnswer};

// The read of where the storage (or the drawer) stands right before the
// command at `making`: the last such read before it.
int PositionReadBefore(const std::vector<uint16_t>& sequence, int making, bool cash) {
  const uint16_t read = cash ? 0x1A : 0xFF01;
  for (int k = making - 1; k >= 0; --k) {
    if (sequence[static_cast<size_t>(k)] == read) return k;
  }
  return -1;
}

FaultAt At(const std::vector<uint16_t>& sequence, int k, Fault fault) {
  FaultAt at;
  at.fault = fault;
  at.command = sequence[static_cast<size_t>(k)];
  at.occurrence = static_cast<int>(
      std::count(sequence.begin(), sequence.begin() + k + 1, sequence[static_cast<size_t>(k)]));
  return at;
}

void AddSingleFaults(const Row& base, const std::vector<uint16_t>& sequence,
                     std::vector<Row>& rows) {
  for (size_t k = 0; k < sequence.size(); ++k) {
    for (const Fault fault : SingleFaults(base.protocol)) {
      Row row = base;
      row.first = At(sequence, static_cast<int>(k), fault);
      row.position = static_cast<int>(k);
      rows.push_back(row);
    }
  }
}

// Pairs: a fault on the making command, and a second one on each command
// the driver sends after it (the settlement's questions, the clean-up).
void AddSettlementPairs(const Row& single, std::vector<Row>& rows) {
  const Calibration c = Calibrate(single);
  for (size_t j = 0; j < c.after.size(); ++j) {
    for (const Fault fault : kSecondFaults) {
      Row row = single;
      row.second = At(c.after, static_cast<int>(j), fault);
      row.secondPosition = static_cast<int>(j);
      rows.push_back(row);
    }
  }
}

void AddMakingRows(const Row& base, const std::vector<uint16_t>& sequence, int k,
                   std::vector<Row>& rows) {
  const DocumentCase& doc = Documents()[base.document];
  Row recovered = base;
  recovered.position = k;
  recovered.first = At(sequence, k, Fault::kSilenceEndsOnReconnect);
  recovered.first.silenceMs = SilenceEndingOnReconnect(base.protocol);
  rows.push_back(recovered);

  Row single = base;
  single.position = k;
  single.first = At(sequence, k, Fault::kSilenceEnds);
  single.first.silenceMs = SilenceEndingInSettlement(base.protocol);
  rows.push_back(single);

  for (const Fault first : {Fault::kRefused, Fault::kRefusedFinal, Fault::kSilenceEnds}) {
    Row pairBase = single;
    pairBase.first.fault = first;
    AddSettlementPairs(pairBase, rows);
  }

  // A fault on the position read, then one on the making command.
  const int read =
      PositionReadBefore(sequence, k, doc.evidence == DocumentCase::Evidence::kCashRegister);
  if (read >= 0) {
    for (const Fault first :
         {Fault::kRefused, Fault::kRefusedFinal, Fault::kAnswerLost, Fault::kSilenced}) {
      for (const Fault second : {Fault::kRefused, Fault::kAnswerLost, Fault::kSilenced}) {
        Row row = base;
        row.position = read;
        row.first = At(sequence, read, first);
        FaultAt making = At(sequence, k, second);
        making.occurrence = 1;  // counted from the read
        row.second = making;
        row.secondPosition = k - read - 1;
        rows.push_back(row);
      }
    }
  }

  // The host repeats from a new process, after a printer silent for good.
  Row fresh = base;
  fresh.position = k;
  fresh.first = At(sequence, k, Fault::kSilenced);
  fresh.twist = Twist::kNewProcess;
  rows.push_back(fresh);

  // Another program's document between the settlement's two reads.
  if (doc.stored) {
    Row foreign = base;
    foreign.position = k;
    foreign.first = At(sequence, k, Fault::kRefusedFinal);
    foreign.twist = Twist::kForeign;
    rows.push_back(foreign);
  }
}

void AddPaperRows(const Row& base, std::vector<Row>& rows) {
  for (int print = 1; print <= kMaxPaperPrint; ++print) {
    Row row = base;
    row.twist = Twist::kPaperEnd;
    row.paperPrint = print;
    if (!Calibrate(row).paperEnded) return;
    rows.push_back(row);
  }
}

}  // namespace

std::vector<Row> BuildRows() {
  std::vector<Row> rows;
  for (size_t d = 0; d < Documents().size(); ++d) {
    const DocumentCase& doc = Documents()[d];
    for (const bool shiftOpen : {false, true}) {
      for (const int protocol : {0, 1}) {
        Row base;
        base.document = d;
        base.shiftOpen = shiftOpen;
        base.protocol = protocol;
        // The fault-free call: the commands it sends are the positions.
        std::vector<uint16_t> sequence;
        {
          Bench bench(base);
          bench.Call();
          sequence = bench.Printer().Executed();
          base.contents = Contents(bench.Printer(), bench.Doc());
        }
        base.sequenceSize = static_cast<int>(sequence.size());
        rows.push_back(base);
        AddSingleFaults(base, sequence, rows);
        for (size_t k = 0; k < sequence.size(); ++k) {
          if (std::find(doc.making.begin(), doc.making.end(), sequence[k]) != doc.making.end()) {
            AddMakingRows(base, sequence, static_cast<int>(k), rows);
          }
        }
        AddPaperRows(base, rows);
      }
    }
  }
  return rows;
}

namespace {

// What the first call left: the printer's counts before and after it, its
// reply, the documents it made, whether its outcome may be unknown to the
// driver.
struct FirstCall {
  PrinterCounts before;
  PrinterCounts middle;
  test::Reply reply;
  int made = 0;
  bool unknown = false;
};

void CheckFirstCall(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  const test::Reply& first = call.reply;
  if (row.first.fault != Fault::kNone && !out.faultFired) {
    out.violations.emplace_back("the fault did not fire: the call sent another sequence");
  }
  if (first.code == 0 && call.made != 1 && MakesDocument(row)) {
    out.violations.push_back(Format("reported done but made %d", call.made));
  } else if (first.code != 0 && call.made != 0 && !call.unknown) {
    out.violations.push_back(
        Format("reported failed (%s) but made %d", Outcome(first).c_str(), call.made));
  }
  if (call.made == 1) CheckContents(bench, "the call", out);
  if (!MakesDocument(row) && first.code == 0) {
    out.violations.emplace_back("reported done where the printer must refuse the document");
  }
  CheckOthers(bench, call.before, call.middle, "the call", out);
  // A printer that says nothing cannot be cleaned up; the host's repeat
  // does it, once the printer answers again.
  if (!call.unknown) CheckNothingOpen(bench, "the call", out);
  CheckReply(bench, first, "the call's",
             row.first.fault == Fault::kNone && row.twist == Twist::kNone, out);
  // A printer silent at the end of a done call, or one that refuses the
  // write for good, cannot be given its setting back; the next document
  // does that (the till's days check it).
  const auto blocks = [](Fault f) { return f == Fault::kSilenced || f == Fault::kRefusedFinal; };
  const bool restoreBlocked = blocks(row.first.fault) || (row.second && blocks(row.second->fault));
  if (first.code == 0 && !restoreBlocked) CheckPrinting(bench, "the call", out);
}

// A host told "done" moves on: the same document sent again is the next
// customer's identical sale, and must be made again, not taken for a
// repeat. Checked once per document on the fault-free rows.
void CheckSameAgainIsNew(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  out.documentsMade = call.made;
  if (row.first.fault != Fault::kNone || row.twist != Twist::kNone || !bench.Doc().sameAgainIsNew) {
    return;
  }
  const test::Reply next = bench.Call();
  const int byNext = Made(bench.Doc(), call.middle, bench.Counts());
  ++out.documentChecks;
  if (next.code != 0 || byNext != 1) {
    out.violations.push_back(Format("the same document sent again after a done call made %d (%s)",
                                    byNext, Outcome(next).c_str()));
  }
}

// The host was told the call failed and sends the same document again, as
// a cashier presses the button once more; the faults have had their turn.
void CheckRepeat(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  const test::Reply repeat = bench.Call();
  out.repeatCode = repeat.code;
  out.repeatMessage = repeat.message;
  const PrinterCounts after = bench.Counts();
  const int total = Made(bench.Doc(), call.before, after);
  const int byRepeat = Made(bench.Doc(), call.middle, after);
  out.documentsMade = total;
  ++out.documentChecks;
  // A non-fiscal printout whose outcome was unknown may print again.
  const bool mayPrintAgain = call.unknown && !bench.Doc().fiscal;
  if (MakesDocument(row)) {
    if (total != 1 && !(mayPrintAgain && total == 2)) {
      out.violations.push_back(
          Format("after the repeat the document exists %d times (call %s, repeat %s)", total,
                 Outcome(call.reply).c_str(), Outcome(repeat).c_str()));
    }
    if (repeat.code != 0)
      out.violations.push_back("the repeat reported failed: " + Outcome(repeat));
    if (byRepeat == 1 && call.made == 0) CheckContents(bench, "the repeat", out);
  } else {
    if (total != 0) {
      out.violations.push_back(Format("the printer made %d documents it must refuse", total));
    }
    if (repeat.code == 0) {
      out.violations.emplace_back("the repeat reported done where the printer must refuse");
    }
  }
  if (repeat.code != 0 && byRepeat != 0) {
    out.violations.push_back(
        Format("the repeat reported failed (%s) but made %d", Outcome(repeat).c_str(), byRepeat));
  }
  CheckOthers(bench, call.before, after, "the call and its repeat", out);
  CheckNothingOpen(bench, "the repeat", out);
  CheckReply(bench, repeat, "the repeat's", true, out);
  if (repeat.code == 0) CheckPrinting(bench, "the repeat", out);
}

void ArmTwistAndSecond(Bench& bench, const Row& row) {
  rig::VirtualPrinter& printer = bench.Printer();
  if (row.twist == Twist::kPaperEnd) {
    // The operator, asked for paper, has none at hand.
    test::SetDialogAnswer([](const std::string&) { return static_cast<int32_t>(UFR_MR_CANCEL); });
    printer.Control(Format("set paper-out-on-print %d", row.paperPrint));
    return;
  }
  if (row.first.fault == Fault::kNone) return;
  printer.Control("fault add " + row.first.Rule());
  const std::optional<FaultAt> second = row.second;
  const bool foreign = row.twist == Twist::kForeign;
  const uint8_t operation =
      static_cast<uint8_t>(ParseInt64(ForeignOperation(bench.Doc())).value_or(1));
  if (second || foreign) {
    printer.OnNextFault([second, foreign, operation](rig::VirtualPrinter& p) {
      if (second) p.Control("fault add " + second->Rule());
      if (foreign) MakeForeignReceipt(p, operation);
    });
  }
}

}  // namespace

RowOutcome RunRow(const Row& row) {
  RowOutcome out;
  Bench bench(row);
  if (bench.Device().InitCode() != 0) {
    out.violations.push_back("the device did not open: " + bench.Device().LastError().message);
    return out;
  }
  FirstCall call;
  call.before = bench.Counts();
  const int64_t firedBefore = bench.FaultsFired();
  ArmTwistAndSecond(bench, row);

  call.reply = bench.Call();
  out.firstCode = call.reply.code;
  out.firstMessage = call.reply.message;
  const int64_t fired = bench.FaultsFired() - firedBefore;
  out.faultFired = fired > 0;
  out.secondFired = fired > 1;
  call.middle = bench.Counts();
  call.made = Made(bench.Doc(), call.before, call.middle);
  ++out.documentChecks;
  // A printer that cannot be asked after it carried the command out leaves
  // the outcome unknown: the call fails with the code of what left it
  // unknown, and the repeat below must find the document made, not make it
  // twice. Anywhere else, a failed call made nothing.
  call.unknown = MayLeaveUnknown(row) && call.reply.code != 0;
  CheckFirstCall(bench, row, call, out);

  bench.Printer().Control("fault clear all");
  bench.Printer().Control("set silent 0");
  if (row.twist == Twist::kPaperEnd) {
    bench.Printer().Control("set paper 1");
    test::SetDialogAnswer(nullptr);
  }
  if (row.twist == Twist::kNewProcess) bench.NewProcess();
  if (call.reply.code == 0) {
    CheckSameAgainIsNew(bench, row, call, out);
  } else {
    CheckRepeat(bench, row, call, out);
  }
  return out;
}

}  // namespace tessan::matrix
