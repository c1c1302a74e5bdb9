/*
 * Turns the lines of the printer's journal reply into JournalDocument values. HeadWords takes the
 * space-separated words before the first '['. The first three of those words become number, kind
 * and time, and the rest become key=value fields. Position then cuts out each bracketed position
 * with its escapes kept, and PositionName later unquotes a position's name. ParseJournal maps
 * ParseJournalLine over the lines, ReadJournal feeds it the emulator's "journal" command, and
 * ParseCounters turns "name value" lines into a map.
 */
#include "support/Journal.h"

#include "base/Text.h"
#include "support/Emulator.h"

namespace tessan::test {

// A missing key gives an empty string, the same as a key that is present with an empty value.
std::string JournalDocument::Field(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

std::string JournalDocument::PositionName(size_t i) const {
  if (i >= positions.size()) return {};
  const std::string& p = positions[i];
  // The name is the text after the position's first quote, up to the next unescaped quote. A
  // backslash takes the following character as it is, so `"a\"b" 2` yields a"b. With no closing
  // quote, the name runs to the end.
  const size_t open = p.find('"');
  if (open == std::string::npos) return {};
  std::string name;
  for (size_t at = open + 1; at < p.size(); ++at) {
    if (p[at] == '\\' && at + 1 < p.size()) {
      name += p[++at];
    } else if (p[at] == '"') {
      break;
    } else {
      name += p[at];
    }
  }
  return name;
}

namespace {

// The words before the first position, from `at`, which moves past them.
std::vector<std::string> HeadWords(const std::string& line, size_t& at) {
  std::vector<std::string> head;
  while (at < line.size() && line[at] != '[') {
    const size_t end = line.find(' ', at);
    const std::string word =
        line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!word.empty()) head.push_back(word);
    if (end == std::string::npos) {
      at = line.size();
      break;
    }
    at = end + 1;
  }
  return head;
}

// One position from the '[' at `at` to its ']' (a quoted name may hold
// brackets and escaped characters); `at` moves past it.
std::string Position(const std::string& line, size_t& at) {
  std::string text;
  bool quoted = false;
  for (++at; at < line.size(); ++at) {
    const char ch = line[at];
    // Escapes are kept, backslash included, so that an escaped quote does not end the quoting and
    // PositionName can undo them later.
    if (quoted && ch == '\\' && at + 1 < line.size()) {
      text += ch;
      text += line[++at];
      continue;
    }
    if (ch == '"') quoted = !quoted;
    if (!quoted && ch == ']') break;
    text += ch;
  }
  ++at;
  return text;
}

}  // namespace

JournalDocument ParseJournalLine(const std::string& line) {
  JournalDocument doc;
  doc.line = line;
  size_t at = 0;
  const std::vector<std::string> head = HeadWords(line, at);
  if (head.size() >= 3) {
    doc.number = static_cast<uint32_t>(ParseInt64(head[0]).value_or(0));
    doc.kind = head[1];
    doc.time = head[2];
  }
  for (size_t i = 3; i < head.size(); ++i) {
    const size_t eq = head[i].find('=');
    if (eq != std::string::npos) doc.fields[head[i].substr(0, eq)] = head[i].substr(eq + 1);
  }
  while (at < line.size()) {
    if (line[at] == '[') {
      doc.positions.push_back(Position(line, at));
    } else {
      ++at;
    }
  }
  return doc;
}

std::vector<JournalDocument> ParseJournal(const std::vector<std::string>& lines) {
  std::vector<JournalDocument> docs;
  docs.reserve(lines.size());
  for (const std::string& line : lines)
    docs.push_back(ParseJournalLine(line));
  return docs;
}

std::vector<JournalDocument> ReadJournal(Emulator& emu) {
  return ParseJournal(emu.Control("journal"));
}

std::map<std::string, int64_t> ParseCounters(const std::vector<std::string>& lines) {
  std::map<std::string, int64_t> counters;
  for (const auto& line : lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    counters[line.substr(0, space)] = ParseInt64(line.substr(space + 1)).value_or(-1);
  }
  return counters;
}

}  // namespace tessan::test
