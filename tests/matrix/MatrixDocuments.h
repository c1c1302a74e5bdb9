// The documents of the fault matrix and how the printer shows that each
// was made: fiscal documents by their journal entries, the X report by its
// printout on the tape, cash in and out by the shift's cash registers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessan::rig {
class VirtualPrinter;
}

namespace tessan::matrix {

struct DocumentCase {
  enum class Evidence { kJournal, kTapeTitle, kCashRegister };

  std::string name;  // a test name part: letters and digits only
  std::string xml;
  Evidence evidence = Evidence::kJournal;
  std::string journalKind;  // kJournal: receipt, correction, shift-open, shift-close,
                            // settlements-report
  std::string journalOp;    // kJournal: the calculation sign, when it tells the kind apart
  std::string tapeTitle;    // kTapeTitle: the printout's title line
  int cashRegister = 0;     // kCashRegister: the register the operation adds to
  int64_t amount = 0;       // kCashRegister: by how much, in kopecks
  // Whether the call can make its document in this shift state (a shift
  // opening report refuses an open shift).
  bool makesInOpenShift = true;
  bool makesInClosedShift = true;
  // A result code with which a repeat of the call may answer once the
  // document exists, agreeing with the printer (a shift opening repeated:
  // the shift is open already). 0: the repeat must report done.
  int32_t repeatMayAnswer = 0;
  // Whether the same document sent again after a done call makes a second
  // one (sales, refunds, corrections, cash); a shift opening or a Z report
  // sent again meets another shift.
  bool sameAgainIsNew = true;
  // A fiscal document (not the X report).
  bool fiscal = true;
  // Sent through the service menu (UFRMenuOperation), not as a fiscal
  // document.
  bool menu = false;
  // The commands that make the document (a receipt on a closed shift makes
  // the shift opening as well): where the settlement's faults go.
  std::vector<uint16_t> making;
  // A storage document: another program's document between the two reads
  // of the settlement must not be taken for it.
  bool stored = true;
};

const std::vector<DocumentCase>& Documents();
// Money (kopecks) every row puts into the drawer first: enough for every
// refund and withdrawal, so that the printer refuses none of them for cash.
int64_t DrawerCash();

// What the printer holds at one moment, as far as the matrix checks it.
struct PrinterCounts {
  std::map<std::string, int> journal;  // new-document counts by kind (op appended for receipts)
  int tapeTitles = 0;                  // printouts of the document's title
  int64_t cashRegister = 0;
  uint32_t lastJournalNumber = 0;
};

PrinterCounts Count(rig::VirtualPrinter& printer, const DocumentCase& doc);

// How many of the document the printer made between the two counts.
int Made(const DocumentCase& doc, const PrinterCounts& before, const PrinterCounts& after);
// The journal's documents of other kinds made between the two counts
// ("shift-open" 1), the document's own kind left out.
std::map<std::string, int> OtherJournalDocuments(const DocumentCase& doc,
                                                 const PrinterCounts& before,
                                                 const PrinterCounts& after);

// The number of the journal's newest document of the case's kind, or 0.
uint32_t NewestNumber(rig::VirtualPrinter& printer, const DocumentCase& doc);
// What the newest receipt or correction receipt of the case's kind holds
// ("total=105.00 pay=1:55.00,2:50.00 positions=2"), to compare with the
// fault-free call's; empty for other documents.
std::string Contents(rig::VirtualPrinter& printer, const DocumentCase& doc);

}  // namespace tessan::matrix
