#include "matrix/MatrixRows.h"

#include <map>
#include <memory>

#include "base/Text.h"
#include "matrix/MatrixDocuments.h"
#include "platform/Process.h"
#include "rig/Rig.h"
#include "support/Documents.h"
#include "support/HostDevice.h"

namespace tessan::matrix {
namespace {

constexpr uint16_t kRowPort = 4400;
constexpr int32_t kDevice = 90;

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
    device_ = std::make_unique<test::HostDevice>(
        rig::LinkedExports(), kDevice,
        "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" + LogsFolder() +
            "</LogsFolderPath>" + rig::Rig::LinkParameters(kRowPort, row.protocol) +
            "</Parameters></xmlConfig>");
    printer_->ForgetExecuted();
  }

  rig::VirtualPrinter& Printer() { return *printer_; }
  test::HostDevice& Device() { return *device_; }
  const DocumentCase& Doc() const { return doc_; }
  const Row& TheRow() const { return row_; }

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

// Documents of other kinds the calls made: at most the shift opening that
// a call on a closed shift makes for itself.
void CheckOthers(Bench& bench, const PrinterCounts& before, const PrinterCounts& now,
                 const char* when, RowOutcome& out) {
  std::map<std::string, int> others = OtherJournalDocuments(bench.Doc(), before, now);
  const auto opening = others.find("shift-open");
  if (opening != others.end() && !bench.TheRow().shiftOpen && opening->second == 1) {
    others.erase(opening);
  }
  if (!others.empty())
    out.violations.push_back(Format("%s made other documents: %s", when, Others(others).c_str()));
}

void CheckNothingOpen(Bench& bench, const char* when, RowOutcome& out) {
  const std::string open = bench.OpenDocument();
  if (!open.empty())
    out.violations.push_back(Format("%s left a document open: %s", when, open.c_str()));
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
void CheckReply(Bench& bench, const test::Reply& reply, const char* when, RowOutcome& out) {
  const std::string qr = test::QrText(reply.xml);
  if (reply.code != 0 || qr.empty()) return;
  const uint32_t newest = NewestNumber(bench.Printer(), bench.Doc());
  if (qr.find(Format("&i=%u&", newest)) == std::string::npos) {
    out.violations.push_back(Format("%s reply names another document: %s (the journal's is %u)",
                                    when, qr.c_str(), newest));
  }
}

// The codes of a link that gave up: the printer may or may not have
// carried the command out.
bool IsLinkFailureCode(int32_t code) {
  return code == 6 || (code >= 101 && code <= 105);
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "NoFault";
    case Fault::kRefused:
      return "Refused";
    case Fault::kAnswerLost:
      return "AnswerLost";
    case Fault::kRequestLost:
      return "RequestLost";
    case Fault::kDropped:
      return "Dropped";
    case Fault::kSilenced:
      return "Silenced";
  }
  return "?";
}

std::string Row::Name() const {
  std::string name = Documents()[document].name + (shiftOpen ? "_ShiftOpen_" : "_ShiftClosed_") +
                     ProtocolName(protocol);
  if (fault == Fault::kNone) return name + "_NoFault";
  return name + Format("_k%02d_%sn%d_", position, CommandName(command).c_str(), occurrence) +
         FaultName(fault);
}

std::string Row::FaultRule() const {
  const std::string where = Format("frame=%d,cmd=%s", occurrence, CommandName(command).c_str());
  switch (fault) {
    case Fault::kNone:
      return {};
    case Fault::kRefused:
      return "refuse:" + where + ",code=50";
    case Fault::kAnswerLost:
      return "lose-answer:" + where;
    case Fault::kRequestLost:
      return "stall:" + where;
    case Fault::kDropped:
      return "close:" + where;
    case Fault::kSilenced:
      // Longer than every retry and reconnection of the link, and than the
      // settling's own questions after it.
      return "mute:" + where + ",ms=600000";
  }
  return {};
}

std::string Row::Describe() const {
  std::string text = Documents()[document].name + ", shift " + (shiftOpen ? "open" : "closed") +
                     ", " + ProtocolName(protocol) + " protocol";
  if (fault == Fault::kNone) return text + ", no fault";
  return text +
         Format(", command %d of %d (%s, its #%d), ", position + 1, sequenceSize,
                CommandName(command).c_str(), occurrence) +
         FaultName(fault);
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

std::vector<Row> BuildRows() {
  constexpr Fault kFaults[] = {Fault::kRefused, Fault::kAnswerLost, Fault::kRequestLost,
                               Fault::kDropped, Fault::kSilenced};
  std::vector<Row> rows;
  for (size_t d = 0; d < Documents().size(); ++d) {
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
          bench.Device().Fiscal(bench.Doc().xml);
          sequence = bench.Printer().Executed();
          base.contents = Contents(bench.Printer(), bench.Doc());
        }
        base.sequenceSize = static_cast<int>(sequence.size());
        rows.push_back(base);
        std::map<uint16_t, int> seen;
        for (size_t k = 0; k < sequence.size(); ++k) {
          const int occurrence = ++seen[sequence[k]];
          for (const Fault fault : kFaults) {
            Row row = base;
            row.fault = fault;
            row.position = static_cast<int>(k);
            row.command = sequence[k];
            row.occurrence = occurrence;
            rows.push_back(row);
          }
        }
      }
    }
  }
  return rows;
}

namespace {

// What the first call left: the printer's counts before and after it, its
// reply, the documents it made, whether its outcome is unknown to the host.
struct FirstCall {
  PrinterCounts before;
  PrinterCounts middle;
  test::Reply reply;
  int made = 0;
  bool unknown = false;
};

void CheckFirstCall(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  const test::Reply& first = call.reply;
  if (row.fault != Fault::kNone && !out.faultFired) {
    out.violations.emplace_back("the fault did not fire: the call sent another sequence");
  }
  if (first.code == 0 && call.made != 1) {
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
  if (row.fault != Fault::kSilenced) CheckNothingOpen(bench, "the call", out);
  CheckReply(bench, first, "the call's", out);
}

// A host told "done" moves on: the same document sent again is the next
// customer's identical sale, and must be made again, not taken for a
// repeat. Checked once per document on the fault-free rows.
void CheckSameAgainIsNew(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  out.documentsMade = call.made;
  if (row.fault != Fault::kNone || !bench.Doc().sameAgainIsNew) return;
  const test::Reply next = bench.Device().Fiscal(bench.Doc().xml);
  const int byNext = Made(bench.Doc(), call.middle, bench.Counts());
  ++out.documentChecks;
  if (next.code != 0 || byNext != 1) {
    out.violations.push_back(Format("the same document sent again after a done call made %d (%s)",
                                    byNext, Outcome(next).c_str()));
  }
}

// The host was told the call failed and sends the same document again, as
// a cashier presses the button once more; the fault has had its turn.
void CheckRepeat(Bench& bench, const Row& row, const FirstCall& call, RowOutcome& out) {
  const test::Reply repeat = bench.Device().Fiscal(bench.Doc().xml);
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
    if (repeat.code != 0 && repeat.code != bench.Doc().repeatMayAnswer) {
      out.violations.push_back("the repeat reported failed: " + Outcome(repeat));
    }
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
  CheckReply(bench, repeat, "the repeat's", out);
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
  if (row.fault != Fault::kNone) bench.Printer().Control("fault add " + row.FaultRule());

  call.reply = bench.Device().Fiscal(bench.Doc().xml);
  out.firstCode = call.reply.code;
  out.firstMessage = call.reply.message;
  out.faultFired = bench.FaultsFired() > firedBefore;
  call.middle = bench.Counts();
  call.made = Made(bench.Doc(), call.before, call.middle);
  ++out.documentChecks;
  // A printer that falls silent after carrying the command out cannot tell
  // anybody so: the call fails with the link's code, which tells the host
  // that the outcome is unknown and the document is to be sent again (the
  // repeat below must then find it made, not make it twice).
  call.unknown = row.fault == Fault::kSilenced && IsLinkFailureCode(call.reply.code);
  CheckFirstCall(bench, row, call, out);

  bench.Printer().Control("fault clear all");
  bench.Printer().Control("set silent 0");
  if (call.reply.code == 0) {
    CheckSameAgainIsNew(bench, row, call, out);
  } else {
    CheckRepeat(bench, row, call, out);
  }
  return out;
}

}  // namespace tessan::matrix
