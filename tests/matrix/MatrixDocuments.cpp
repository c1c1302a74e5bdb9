/*
 * Builds the matrix's fixed list of document cases and measures, from the virtual printer, how
 * many of a case came into being between two moments. Count takes a snapshot: journal entries
 * counted by kind and calculation sign, plus either the tape's title lines or one cash register,
 * as the case's evidence says. Made and OtherJournalDocuments subtract two snapshots, the first
 * keeping the case's own journal keys and the second every other key. Contents and NewestNumber
 * read the journal again and keep its last entry of the case's kind.
 */
#include "matrix/MatrixDocuments.h"

#include "base/Text.h"
#include "rig/VirtualPrinter.h"
#include "support/Documents.h"
#include "support/Journal.h"
#include "support/TestSupport.h"

namespace tessan::matrix {
namespace {

using test::Item;
using test::Payment;
using test::Receipt;

// 1000000 kopecks, far above the 10500 refunds and the 15000 withdrawal below.
constexpr int64_t kDrawer = 1000000;

std::string Sample(const std::string& name) {
  return test::ReadFile(test::DataFile("documents/" + name));
}

// The journal key of an entry: its kind, and for receipts and corrections
// the calculation sign after a colon.
std::string Key(const test::JournalDocument& doc) {
  // An entry with no "op" field keys by kind alone, as "shift-open"; a sale entry with op 1 keys
  // as "receipt:1".
  const std::string op = doc.Field("op");
  return op.empty() ? doc.kind : doc.kind + ":" + op;
}

// Only journal-evidence cases match. An empty journalOp matches every sign of the kind, so both
// correction cases count "correction:1" and "correction:3" alike. Sale matches "receipt:1" only,
// so a receipt with sign 2 stays an other document.
bool IsCase(const DocumentCase& doc, const std::string& key) {
  if (doc.evidence != DocumentCase::Evidence::kJournal) return false;
  const std::string kind = key.substr(0, key.find(':'));
  if (kind != doc.journalKind) return false;
  return doc.journalOp.empty() || key == doc.journalKind + ":" + doc.journalOp;
}

int64_t CashRegister(rig::VirtualPrinter& printer, int reg) {
  // The "=" in the prefix keeps register 24 from matching "242=500000".
  const std::string prefix = std::to_string(reg) + "=";
  for (const std::string& pair : Split(printer.Get("cash-register"), ' ')) {
    if (pair.rfind(prefix, 0) == 0) return ParseInt64(pair.substr(prefix.size())).value_or(-1);
  }
  // A register the printer does not list reads 0; an unreadable value reads -1.
  return 0;
}

DocumentCase FromJournal(std::string name, std::string xml, std::string kind, std::string op = "") {
  DocumentCase c;
  c.name = std::move(name);
  c.xml = std::move(xml);
  c.journalKind = std::move(kind);
  c.journalOp = std::move(op);
  return c;
}

// Made divides by amount, so every cash case needs a nonzero amount.
DocumentCase Cash(std::string name, std::string xml, int reg, int64_t amount) {
  DocumentCase c;
  c.name = std::move(name);
  c.xml = std::move(xml);
  c.evidence = DocumentCase::Evidence::kCashRegister;
  c.cashRegister = reg;
  c.amount = amount;
  return c;
}

// The same document with another calculation sign (tag 1054).
std::string WithSign(std::string xml, int sign) {
  // Only the first tag 1054 whose value is 1 is rewritten; a sample without it comes back
  // unchanged.
  const std::string from = R"(<TLV Tag="1054" Value="1"/>)";
  const size_t at = xml.find(from);
  if (at != std::string::npos) {
    xml.replace(at, from.size(), R"(<TLV Tag="1054" Value=")" + std::to_string(sign) + R"("/>)");
  }
  return xml;
}

// The shift opening counts as making because a receipt on a closed shift opens the shift first.
constexpr uint16_t kOpenShift = 0xE0;
constexpr uint16_t kCloseReceipt = 0xFF45;

DocumentCase ReceiptCase(std::string name, std::string xml, std::string kind, std::string op = "") {
  DocumentCase c = FromJournal(std::move(name), std::move(xml), std::move(kind), std::move(op));
  c.making = {kOpenShift, kCloseReceipt};
  return c;
}

std::vector<DocumentCase> MakeDocuments() {
  const std::string items = Item("Суп", 1000, 10000, 10000) + Item("Хлеб", 2000, 250, 500);
  std::vector<DocumentCase> docs;
  // The two payments, 5000 and 5500, add up to the 10500 that each refund pays in one.
  docs.push_back(
      ReceiptCase("Sale", Receipt(items, Payment(2, 5000) + Payment(1, 5500)), "receipt", "1"));
  docs.push_back(
      ReceiptCase("Return", Receipt(items, Payment(2, 10500), "Return"), "receipt", "2"));
  docs.push_back(
      ReceiptCase("CashRefund", Receipt(items, Payment(1, 10500), "Return"), "receipt", "2"));
  // A receipt sent to the buyer only: the printer prints nothing for it,
  // and must print again for what comes next.
  std::string electronic = Receipt(items, Payment(2, 10500));
  electronic.insert(electronic.find("</Header>"),
                    "<CustomProperties><CustomProp><Name>{2A8EF470-821B-43B6-B16E-2517DDD1F768}"
                    "</Name><Data>1</Data></CustomProp></CustomProperties>");
  docs.push_back(ReceiptCase("Electronic", electronic, "receipt", "1"));
  docs.push_back(ReceiptCase("Correction2", Sample("correction2.xml"), "correction"));
  docs.push_back(
      ReceiptCase("Correction2Return", WithSign(Sample("correction2.xml"), 2), "correction"));
  // The older correction form is made by 0xFF4A, not by the receipt close. The first push_back
  // copies it, so renaming and re-signing it afterwards yields a second, separate case.
  DocumentCase older = FromJournal("Correction", Sample("correction.xml"), "correction");
  older.making = {kOpenShift, 0xFF4A};
  docs.push_back(older);
  older.name = "CorrectionExpense";
  older.xml = WithSign(older.xml, 3);
  docs.push_back(older);
  // Registers 242 and 243: cash deposited and withdrawn in the shift.
  DocumentCase in = Cash("CashIn", Sample("cash-in.xml"), 242, 500000);
  in.making = {kOpenShift, 0x50};
  docs.push_back(in);
  DocumentCase out = Cash("CashOut", Sample("cash-out.xml"), 243, 15000);
  out.making = {kOpenShift, 0x51};
  docs.push_back(out);
  // No journal entry: it is found by its title on the tape, and it is neither fiscal nor stored.
  // Its making list stays empty.
  DocumentCase x;
  x.name = "XReport";
  x.xml = Sample("report-x.xml");
  x.evidence = DocumentCase::Evidence::kTapeTitle;
  x.tapeTitle = "ОТЧЕТ БЕЗ ГАШЕНИЯ";
  x.fiscal = false;
  x.stored = false;
  docs.push_back(x);
  DocumentCase z = FromJournal("ZReport", Sample("report-z.xml"), "shift-close");
  z.sameAgainIsNew = false;
  z.making = {kOpenShift, 0x41};
  docs.push_back(z);
  // The copy keeps the Z report's journal kind, making commands and sameAgainIsNew, and only the
  // way it is sent changes.
  DocumentCase menuZ = z;
  menuZ.name = "ZReportMenu";
  menuZ.xml =
      R"(<MenuOperation operationId="{1223134F-1398-4972-AB0B-2CDE9E639EAA}" parameter="2"/>)";
  menuZ.menu = true;
  docs.push_back(menuZ);
  // The report on the state of settlements: a storage document, made with
  // the shift closed only.
  DocumentCase settlements =
      FromJournal("SettlementsReport", test::Report("OFDStatus"), "settlements-report");
  settlements.makesInOpenShift = false;
  settlements.making = {0xFF38};
  docs.push_back(settlements);
  DocumentCase open = FromJournal("OpenShift", test::Report("OpenShiftReport"), "shift-open");
  open.makesInOpenShift = false;
  open.sameAgainIsNew = false;
  open.making = {kOpenShift};
  docs.push_back(open);
  return docs;
}

}  // namespace

const std::vector<DocumentCase>& Documents() {
  // Built once on first use; every later caller gets the same vector.
  static const std::vector<DocumentCase> docs = MakeDocuments();
  return docs;
}

int64_t DrawerCash() {
  return kDrawer;
}

PrinterCounts Count(rig::VirtualPrinter& printer, const DocumentCase& doc) {
  PrinterCounts counts;
  // Journal counts are filled for every evidence, so OtherJournalDocuments also works for tape and
  // cash cases.
  for (const test::JournalDocument& entry : test::ParseJournal(printer.Control("journal"))) {
    ++counts.journal[Key(entry)];
    // Ends as the number of the last parsed entry, or 0 for an empty journal.
    counts.lastJournalNumber = entry.number;
  }
  switch (doc.evidence) {
    case DocumentCase::Evidence::kJournal:
      break;
    case DocumentCase::Evidence::kTapeTitle:
      for (const std::string& line : printer.Control("tape all")) {
        // Each tape line that contains the title counts once.
        if (line.find(doc.tapeTitle) != std::string::npos) ++counts.tapeTitles;
      }
      break;
    case DocumentCase::Evidence::kCashRegister:
      counts.cashRegister = CashRegister(printer, doc.cashRegister);
      break;
  }
  return counts;
}

int Made(const DocumentCase& doc, const PrinterCounts& before, const PrinterCounts& after) {
  switch (doc.evidence) {
    case DocumentCase::Evidence::kJournal: {
      int made = 0;
      for (const auto& [key, n] : after.journal) {
        if (!IsCase(doc, key)) continue;
        const auto was = before.journal.find(key);
        // Example: before has "receipt:1" 3 and after has 4, so 1; a key new since before counts
        // in full.
        made += n - (was == before.journal.end() ? 0 : was->second);
      }
      return made;
    }
    case DocumentCase::Evidence::kTapeTitle:
      return after.tapeTitles - before.tapeTitles;
    case DocumentCase::Evidence::kCashRegister: {
      const int64_t added = after.cashRegister - before.cashRegister;
      // A part of the amount would be a document the matrix does not know.
      return added % doc.amount == 0 ? static_cast<int>(added / doc.amount) : -1;
    }
  }
  // Reached only for a value outside the three evidences.
  return -1;
}

std::map<std::string, int> OtherJournalDocuments(const DocumentCase& doc,
                                                 const PrinterCounts& before,
                                                 const PrinterCounts& after) {
  std::map<std::string, int> other;
  for (const auto& [key, n] : after.journal) {
    if (IsCase(doc, key)) continue;
    const auto was = before.journal.find(key);
    const int made = n - (was == before.journal.end() ? 0 : was->second);
    // Zero differences are left out, so an empty map means nothing else was made.
    if (made != 0) other[key] = made;
  }
  return other;
}

std::string Contents(rig::VirtualPrinter& printer, const DocumentCase& doc) {
  // Other cases return an empty string, which always equals their empty fault-free contents.
  if (doc.journalKind != "receipt" && doc.journalKind != "correction") return {};
  std::string contents;
  for (const test::JournalDocument& entry : test::ParseJournal(printer.Control("journal"))) {
    if (!IsCase(doc, Key(entry))) continue;
    // Overwritten on each match, so the journal's last entry of the kind wins; the result stays
    // empty if there is none.
    contents = "total=" + entry.Field("total") + " pay=" + entry.Field("pay") +
               " positions=" + std::to_string(entry.positions.size());
  }
  return contents;
}

uint32_t NewestNumber(rig::VirtualPrinter& printer, const DocumentCase& doc) {
  uint32_t number = 0;
  for (const test::JournalDocument& entry : test::ParseJournal(printer.Control("journal"))) {
    // The last matching entry's number, or 0 if none matches.
    if (IsCase(doc, Key(entry))) number = entry.number;
  }
  return number;
}

}  // namespace tessan::matrix
