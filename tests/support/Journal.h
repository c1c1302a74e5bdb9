// The virtual printer's journal as tests read it: one document per line of
// the control command "journal" (docs/emulator.md gives the form), split
// into its leading fields, its key=value fields and its positions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessan::test {

class Emulator;

struct JournalDocument {
  uint32_t number = 0;
  std::string kind;  // receipt, correction, shift-open, shift-close, registration
  std::string time;  // yyyy-mm-ddThh:nn
  std::map<std::string, std::string> fields;  // fp, shift, n, op, total, pay, vat...
  std::vector<std::string> positions;         // the text inside each [...]
  std::string line;

  std::string Field(const std::string& key) const;
  // The name of position i, unquoted.
  std::string PositionName(size_t i) const;
};

JournalDocument ParseJournalLine(const std::string& line);
// The lines of a "journal" reply, parsed.
std::vector<JournalDocument> ParseJournal(const std::vector<std::string>& lines);
std::vector<JournalDocument> ReadJournal(Emulator& emu);

// A virtual printer's control channel, whichever way it is reached (the
// emulator's control port, or the in-process rig): a command in, its data
// lines out.
using ControlChannel = std::function<std::vector<std::string>(const std::string& command)>;
// The lines of a "counters" reply ("name value"), by name.
std::map<std::string, int64_t> ParseCounters(const std::vector<std::string>& lines);

}  // namespace tessan::test
