// The rows of the fiscal fault matrix and how one runs. A row is a document,
// the shift state it meets, the link's protocol, and a fault on one command
// of the document's sequence (the sequence a fault-free run of the same call
// sent). Each row starts from a printer in its factory state and a freshly
// opened device, makes the call through the exports, lets the host repeat
// it, and checks what the printer holds against what the calls reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan::matrix {

enum class Fault {
  kNone,
  kRefused,      // answered with a device error (0x50, still printing), unexecuted
  kAnswerLost,   // executed, the answer never arrives
  kRequestLost,  // the printer never hears the request (nor what follows for a while)
  kDropped,      // the connection drops as the request arrives, unexecuted
  // Executed, then the printer says nothing for minutes: the link gives up
  // and the driver cannot ask what became of the command.
  kSilenced,
};

const char* FaultName(Fault fault);

struct Row {
  size_t document = 0;  // index into Documents()
  bool shiftOpen = false;
  int protocol = 0;  // 0 old, 1 alternative
  Fault fault = Fault::kNone;
  int position = -1;     // index of the faulted command in the fault-free sequence
  uint16_t command = 0;  // its code
  int occurrence = 0;    // the how-many-th command of that code it is (from 1)
  int sequenceSize = 0;  // commands the fault-free call sent
  std::string contents;  // what the fault-free call's document holds (Contents())

  // A test name: Sale_ShiftClosed_Old_k07_FF46n2_AnswerLost.
  std::string Name() const;
  // The emulator's fault rule for the row ("" for none).
  std::string FaultRule() const;
  // Document, shift, protocol, command and fault in words, for reports.
  std::string Describe() const;
};

// Runs the fault-free calls and lays out every row.
std::vector<Row> BuildRows();

struct RowOutcome {
  std::vector<std::string> violations;  // "what failed: what happened"
  bool faultFired = false;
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
