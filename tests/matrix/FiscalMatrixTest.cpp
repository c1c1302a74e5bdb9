// The fiscal fault matrix: every document the host makes, in an open and a
// closed shift, over both framings, with each command of its sequence in
// turn refused (still printing, or for good), its answer lost, garbled,
// delayed or preceded by garbage, its request lost, its connection
// dropped, the old framing's ACK lost or garbled, or the printer silenced
// after it for longer than the link tries; the commands that make a
// document also with the silence ending while the driver settles it, and
// in pairs: a second fault on every command the driver sends after the
// first one (the settlement's questions), a fault on the read before the
// command and one on the command; the host's repeat from a new process;
// another program's document in the storage; the paper ending in each
// print of the call; and the same call without a fault. Through the
// driver's own exports against an in-process virtual printer, all in
// virtual time.
//
// Every row checks that the host's view and the printer's agree: a call
// reported done made its document exactly once, one reported failed made
// none (a shift opening the call made for itself aside), nothing is left
// open in the printer, and after the host repeats a failed document it
// exists exactly once. A document reported done is not repeated: sent again
// it is the next, identical sale, which the fault-free rows check is made.
//
// One row:       --gtest_filter='*/Sale_ShiftClosed_Old_k07_FF46n1_AnswerLost'
// A subset:      --gtest_filter='*/ZReport_*_Alternative_*'
// Keep the logs: TESSAN_MATRIX_LOGS=/some/folder
// Every row's outcome as a tab-separated table: TESSAN_MATRIX_REPORT=/some/file.tsv
// One row in N, the K-th of each N (spread over every document):
//                TESSAN_MATRIX_SAMPLE=K/N
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "matrix/MatrixDocuments.h"
#include "matrix/MatrixRows.h"
#include "platform/Process.h"

namespace tessan::matrix {

// How gtest shows a row (found by argument-dependent lookup).
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.Describe();
}

namespace {

// The failed rows of one document, shift, protocol and fault.
struct Group {
  int sequenceSize = 0;               // of the faulted rows; 0 for the fault-free one
  std::vector<std::string> commands;  // "k07 FF46#2", or "no fault"
};

struct Tally {
  int rows = 0;
  int pairs = 0;
  int failedRows = 0;
  int faultsFired = 0;
  int secondFaultsFired = 0;
  int documentChecks = 0;
  int documentsMade = 0;
  // What failed -> the rows it failed in, grouped.
  std::map<std::string, std::map<std::string, Group>> failures;
  std::map<std::string, int> failureRows;
};

Tally& TheTally() {
  static Tally tally;
  return tally;
}

// "reported done but made 2" and "reported done but made 3" are one kind
// of failure: the words before the first number, quote or detail.
std::string Kind(const std::string& violation) {
  const size_t cut = violation.find_first_of("0123456789\"(:");
  std::string kind = violation.substr(0, cut == std::string::npos ? violation.size() : cut);
  while (!kind.empty() && kind.back() == ' ')
    kind.pop_back();
  return kind;
}

class Summary : public ::testing::Environment {
 public:
  void TearDown() override {
    const Tally& t = TheTally();
    if (t.rows == 0) return;
    std::printf(
        "\nfiscal matrix: %d rows (%d with a second fault), %d failed; %d first faults fired, "
        "%d second faults fired; %d document checks, %d documents made\n",
        t.rows, t.pairs, t.failedRows, t.faultsFired, t.secondFaultsFired, t.documentChecks,
        t.documentsMade);
    for (const auto& [kind, groups] : t.failures) {
      std::printf("  %d rows: %s\n", t.failureRows.at(kind), kind.c_str());
      for (const auto& [where, group] : groups) {
        std::string commands;
        if (group.sequenceSize > 0 &&
            static_cast<int>(group.commands.size()) >= group.sequenceSize) {
          commands = Format("every command (%d)", group.sequenceSize);
        } else {
          for (const std::string& command : group.commands)
            commands += (commands.empty() ? "" : ", ") + command;
        }
        std::printf("    %s: %s\n", where.c_str(), commands.c_str());
      }
    }
    std::fflush(stdout);
  }
};

const ::testing::Environment* const kSummary =
    ::testing::AddGlobalTestEnvironment(new Summary);  // gtest owns it

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

// One line per row: name, description, fault rule, the call's and the
// repeat's result codes, whether the fault fired, their messages, the
// failed checks.
void WriteReportLine(const Row& row, const RowOutcome& out) {
  static const std::string path = platform::GetEnv("TESSAN_MATRIX_REPORT");
  if (path.empty()) return;
  static std::ofstream file(path, std::ios::trunc);
  file << row.Name() << '\t' << row.Describe() << '\t' << row.Rules() << '\t' << out.firstCode
       << '\t' << out.repeatCode << '\t' << (out.faultFired ? "fired" : "-") << '\t'
       << OneLine(out.firstMessage) << '\t' << OneLine(out.repeatMessage);
  for (const std::string& v : out.violations)
    file << '\t' << OneLine(v);
  file << '\n';
  file.flush();
}

void Record(const Row& row, const RowOutcome& out) {
  Tally& t = TheTally();
  ++t.rows;
  t.pairs += row.second ? 1 : 0;
  t.faultsFired += out.faultFired ? 1 : 0;
  t.secondFaultsFired += out.secondFired ? 1 : 0;
  t.documentChecks += out.documentChecks;
  t.documentsMade += out.documentsMade;
  WriteReportLine(row, out);
  if (out.violations.empty()) return;
  ++t.failedRows;
  std::set<std::string> kinds;
  for (const std::string& v : out.violations)
    kinds.insert(Kind(v));
  const std::string where = Format(
      "%s, shift %s, %s, %s", Documents()[row.document].name.c_str(),
      row.shiftOpen ? "open" : "closed", row.protocol == 0 ? "old" : "alternative",
      row.second
          ? (std::string(FaultName(row.first.fault)) + " then " + FaultName(row.second->fault))
                .c_str()
          : FaultName(row.first.fault));
  const std::string command =
      row.first.fault == Fault::kNone
          ? std::string("no fault")
          : Format(row.first.command > 0xFF ? "k%02d %04X#%d" : "k%02d %02X#%d", row.position,
                   row.first.command, row.first.occurrence);
  for (const std::string& kind : kinds) {
    ++t.failureRows[kind];
    Group& group = t.failures[kind][where];
    group.sequenceSize = row.first.fault == Fault::kNone || row.second ? 0 : row.sequenceSize;
    group.commands.push_back(command);
  }
}

// The rows, or the sample of them that TESSAN_MATRIX_SAMPLE asks for.
std::vector<Row> SampledRows() {
  std::vector<Row> rows = BuildRows();
  const std::string sample = platform::GetEnv("TESSAN_MATRIX_SAMPLE");
  const size_t slash = sample.find('/');
  if (slash == std::string::npos) return rows;
  const auto k = ParseInt64(sample.substr(0, slash));
  const auto n = ParseInt64(sample.substr(slash + 1));
  if (!k || !n || *n < 1 || *k < 0 || *k >= *n) return rows;
  std::vector<Row> kept;
  for (size_t i = static_cast<size_t>(*k); i < rows.size(); i += static_cast<size_t>(*n))
    kept.push_back(rows[i]);
  return kept;
}

class FiscalRow : public ::testing::TestWithParam<Row> {};

TEST_P(FiscalRow, Agrees) {
  const Row& row = GetParam();
  const RowOutcome out = RunRow(row);
  Record(row, out);
  if (out.violations.empty()) return;
  std::string text;
  for (const std::string& v : out.violations)
    text += "\n  " + v;
  ADD_FAILURE() << row.Describe() << " [" << row.Rules() << "]" << text;
}

INSTANTIATE_TEST_SUITE_P(FiscalMatrix, FiscalRow, ::testing::ValuesIn(SampledRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.Name();
                         });

}  // namespace
}  // namespace tessan::matrix
