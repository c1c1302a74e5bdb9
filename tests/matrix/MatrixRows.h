// The rows of the fiscal fault matrix and how one runs. A row is a document,
// the shift state it meets, the link's protocol, and a fault on one command
// of the document's sequence (the sequence a fault-free run of the same call
// sent); some rows add a second fault, armed the moment the first fires, on
// one of the commands the driver sends after it (the reads that settle the
// document), or another twist: the host's repeat from a new process,
// another program's document in the storage, the paper ending in the middle
// of a print. Each row starts from a printer in its factory state and a
// freshly opened device, makes the call through the exports, lets the host
// repeat it, and checks what the printer holds against what the calls
// reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessan::matrix {

enum class Fault {
  kNone,
  kRefused,       // answered with 0x50 (still printing), unexecuted
  kRefusedFinal,  // answered with 0x4F (a final refusal), unexecuted
  kAnswerLost,    // executed, the answer never arrives (it stays pending)
  kRequestLost,   // the printer never hears the request (nor what follows for a while)
  kDropped,       // the connection drops as the request arrives, unexecuted
  kGarbled,       // executed, a byte of the answer altered
  kTrash,         // executed, garbage before the answer
  kDelayed,       // executed, the answer stops mid-frame for longer than a byte may take
  // Executed, then the printer says nothing for minutes: the link gives up
  // and the driver cannot ask what became of the command.
  kSilenced,
  // Executed, then silent until the settlement's questions: the link gives
  // up on the command, and the printer answers again while the driver asks.
  kSilenceEnds,
  // Executed, then silent until the link has connected anew for the same
  // command: the link gave up and recovered, and must fetch the answer the
  // printer holds instead of sending the command again.
  kSilenceEndsOnReconnect,
  kAckLost,     // old framing: executed, the ACK after the request lost
  kAckGarbled,  // old framing: executed, another byte in place of that ACK
  // Executed, its answer well framed but a byte shorter than the layout (an
  // older firmware), or four bytes longer (a newer one's added fields).
  kShortAnswer,
  kLongAnswer,
};

const char* FaultName(Fault fault);

// A fault on the how-many-th command of a code, counted from the moment the
// fault is added.
struct FaultAt {
  Fault fault = Fault::kNone;
  uint16_t command = 0;
  int occurrence = 0;
  int64_t silenceMs = 0;  // kSilenceEnds, kSilenceEndsOnReconnect

  // The emulator's fault rule ("" for none).
  std::string Rule() const;
};

enum class Twist {
  kNone,
  kNewProcess,  // the host repeats from a new process (the mark read from disk)
  kForeign,     // another program's document lands in the storage with the fault
  kPaperEnd,    // the paper ends in the middle of a print of the call
};

struct Row {
  size_t document = 0;  // index into Documents()
  bool shiftOpen = false;
  int protocol = 0;  // 0 old, 1 alternative
  FaultAt first;
  int position = -1;  // index of the first fault's command in the fault-free sequence
  // Armed when the first fault fires; `secondPosition` is its command's
  // index among the commands executed after the first fault fired.
  std::optional<FaultAt> second;
  int secondPosition = -1;
  Twist twist = Twist::kNone;
  int paperPrint = 0;    // kPaperEnd: the print of the call the paper ends in (from 1)
  int sequenceSize = 0;  // commands the fault-free call sent
  std::string contents;  // what the fault-free call's document holds (Contents())

  // A test name: Sale_ShiftClosed_Old_k07_FF46n2_AnswerLost, with
  // _then_a03_FF01n1_Refused for a second fault.
  std::string Name() const;
  // Document, shift, protocol, commands and faults in words, for reports.
  std::string Describe() const;
  std::string Rules() const;
};

// Runs the fault-free calls (and the calibrating ones) and lays out every
// row.
std::vector<Row> BuildRows();

struct RowOutcome {
  std::vector<std::string> violations;  // "what failed: what happened"
  bool faultFired = false;
  bool secondFired = false;
  int documentChecks = 0;  // comparisons of the printer's documents with a reported outcome
  int documentsMade = 0;   // documents of the row's kind the printer made
  int32_t firstCode = -1;
  int32_t repeatCode = -1;
  std::string firstMessage;
  std::string repeatMessage;
};

RowOutcome RunRow(const Row& row);

// Where the devices' logs go; kept after the run when TESSAN_MATRIX_LOGS
// names a folder.
std::string LogsFolder();

}  // namespace tessan::matrix
