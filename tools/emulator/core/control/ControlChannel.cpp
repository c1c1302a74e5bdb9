// The control channel's line commands. A line is a command and its
// arguments separated by blanks; the reply ends with "ok" or "error: ...".
#include <functional>
#include <optional>
#include <span>
#include <sstream>

#include "base/Encoding.h"
#include "base/Text.h"
#include "core/Emulator.h"
#include "core/control/ControlCommands.h"
#include "core/control/FiscalTags.h"
#include "core/control/StateKeys.h"
#include "core/model/DeviceErrors.h"
#include "core/model/commands/Command.h"
#include "core/model/tape/TapeText.h"

namespace tessan::emu {
namespace {

// Line adds text ending in a newline. Ok and Error return the collected lines followed by the
// closing "ok" or "error: ..." line that a client waits for; r itself is not changed by them.
struct Reply {
  std::string text;
  void Line(const std::string& s) { text += s + "\n"; }
  std::string Ok() { return text + "ok\n"; }
  std::string Error(const std::string& reason) { return text + "error: " + reason + "\n"; }
};

// Splits on space, tab, CR and LF. Runs of blanks yield no empty words: "  tape   all " gives
// {"tape", "all"}, and a blank line gives an empty vector, which Control answers with "empty
// command".
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string cur;
  for (char ch : line) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

// The rest of the line after the first n words, blanks inside kept.
std::string RestAfter(std::string_view line, size_t n) {
  // Skips n words separated by blanks or tabs and keeps whatever follows, inner blanks included.
  // For `table 1 2 3 "a b"` with n = 4, this keeps `"a b"` whole, where Words would have split it.
  // A line with fewer words leaves pos at the end, and the result is an empty string.
  size_t pos = 0;
  for (size_t w = 0; w < n; ++w) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
      ++pos;
  }
  return std::string(TrimControl(line.substr(std::min(pos, line.size()))));
}

// The one list behind the channel's "help", ChannelOnly and ControlCommands (which --help prints).
// ChannelOnly matches only the first word of each syntax, and only "quit" sets channelOnly.
constexpr ControlCommandHelp kHelp[] = {
    {"help", "this list"},
    {"counters", "traffic and command counters, one 'name value' line each"},
    {"reset counters", "sets every counter to 0"},
    {"reset state", "the printer's factory state (print lengths kept)"},
    {"fault add RULE", "adds a fault (see --help for RULE); replies 'fault ID'"},
    {"fault list", "active faults: 'ID RULE seen N fired N'"},
    {"fault clear [ID|all]",
     "removes one fault, or all of them and ends a silence or stall they left"},
    {"seed N", "restarts the fault generator with seed N"},
    {"set KEY VALUE", "changes the printer state (see 'keys')"},
    {"get KEY", "reads one state key"},
    {"state", "every state key with its value"},
    {"keys", "the state keys with their meaning"},
    {"table T R F [VALUE]", "reads or writes a settings table field (number, or text in quotes)"},
    {"archive [N]",
     "the storage's stored documents: 'NUMBER type T length L'; with N the fiscal data of "
     "document N, one attribute a line: 'TAG NAME: VALUE', an item's indented under it"},
    {"tape [all|control|items|clear]",
     "the receipt tape since the last cut, one line each (pictures and barcodes as "
     "[...] placeholders); all: the whole receipt tape, '--- cut ---' between "
     "documents; control: the control tape; items: every item with its tapes, "
     "kind and font; clear: forgets what was printed"},
    {"journal [N]", "the fiscal documents made, one line each (the last N only)"},
    {"documents [N]",
     "every document printed, fiscal or not, one line each: 'NUMBER KIND DATE [fd=N fp=S] "
     "[sum=M]' (the last N only)"},
    {"traffic [N]",
     "the recent commands with their results and the link's events, oldest first (the last N "
     "only)"},
    {"commands", "the commands the emulated printer executes"},
    {"quit", "stops the emulator (control port only)", true},
};

// The last `n` of a sequence, or all when the line gives no count; nullopt
// for a bad count.
std::optional<size_t> FirstOfLast(const std::vector<std::string>& w, size_t size) {
  // One word means everything, from index 0. With two words, the second is the count: for 10
  // entries, "journal 3" gives 7 (entries 7 to 9), and "journal 20" is clamped to 0. Three or more
  // words, a negative count, or text that is not a number give nullopt.
  if (w.size() == 1) return 0;
  const auto n = w.size() == 2 ? ParseInt64(w[1]) : std::nullopt;
  if (!n || *n < 0) return std::nullopt;
  return size - std::min(size, static_cast<size_t>(*n));
}

std::string DocumentsCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  // The documents are listed in their stored order, starting at the index FirstOfLast chose.
  const auto& documents = emu.Model().State().printed.Documents();
  const auto first = FirstOfLast(w, documents.size());
  if (!first) return r.Error("usage: documents [N]");
  for (size_t i = *first; i < documents.size(); ++i)
    r.Line(DocumentLine(documents[i]));
  return r.Ok();
}

std::string CommandName(uint16_t code) {
  // A code above 0xFF gets four hex digits and others get two, so 0x11 gives "11_" and the
  // command's name. Codes with no definition end in "_UNKNOWN".
  const CommandDef* def = FindCommand(code);
  return HexU(code, code > 0xFF ? 4 : 2) + "_" + (def != nullptr ? def->name : "UNKNOWN");
}

std::string TrafficCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  const auto& recent = emu.Stats().recent;
  const auto first = FirstOfLast(w, recent.size());
  if (!first) return r.Error("usage: traffic [N]");
  // recent is trimmed to kTrafficKept entries by Counters::Note, so even a large N lists at most
  // that many.
  for (size_t i = *first; i < recent.size(); ++i) {
    const TrafficEntry& e = recent[i];
    const std::string time = FormatDateTime("hh:nn:ss.zzz", e.time);
    // An entry with an empty event is a command answer: it shows the command, its device error in
    // hex and the error's description. Otherwise it is a link event, and the command is named only
    // when its code is nonzero.
    if (e.event.empty()) {
      r.Line(time + " " + CommandName(e.code) + " -> " + HexU(e.error, 2) + " " +
             errors::Describe(e.error));
    } else {
      r.Line(time + " -- " + e.event + (e.code != 0 ? " (" + CommandName(e.code) + ")" : ""));
    }
  }
  return r.Ok();
}

// A printed line that reads like the end of a reply gets a blank in front,
// so that a client never takes the paper's text for "ok" or an error.
std::string AsReplyLine(const std::string& line) {
  // rfind with position 0 tests for a prefix. "ok" becomes " ok" and "error: x" becomes " error:
  // x", while "okay" passes unchanged.
  return line == "ok" || line.rfind("error:", 0) == 0 ? " " + line : line;
}

std::string ArchiveCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  const auto& documents = emu.Model().State().fn.archive.documents;
  // With no argument, each stored document gives one line with its number, type and TLV length.
  if (w.size() == 1) {
    for (const auto& [number, doc] : documents) {
      r.Line(
          Format("%u type %u length %u", number, doc.type, static_cast<unsigned>(doc.tlv.size())));
    }
    return r.Ok();
  }
  // Exactly one argument is accepted, since more words leave number empty. The range is checked
  // before the cast, so 4294967296 is refused instead of wrapping to document 0.
  const auto number = w.size() == 2 ? ParseInt64(w[1]) : std::nullopt;
  if (!number || *number < 0 || *number > UINT32_MAX) return r.Error("usage: archive [N]");
  const auto doc = documents.find(static_cast<uint32_t>(*number));
  if (doc == documents.end()) return r.Error("no document " + w[1] + " in the archive");
  for (const std::string& line : DescribeFiscalData(doc->second.tlv))
    r.Line(AsReplyLine(line));
  return r.Ok();
}

std::string TapeCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  Tape& tape = emu.Model().State().tape;
  // sub is empty when no argument is given. More than one argument is refused before any branch
  // runs, so "tape clear now" clears nothing.
  const std::string sub = w.size() > 1 ? w[1] : "";
  if (w.size() > 2) return r.Error("usage: tape [all|control|items|clear]");
  if (sub.empty()) {
    for (const TapeItem& item : tape.CurrentDocument())
      r.Line(AsReplyLine(TapeLine(item)));
  } else if (sub == "all" || sub == "control") {
    // "all" selects the receipt tape's bit and "control" selects the control tape's bit. Cut
    // markers are shown only in the receipt listing.
    const uint8_t which = sub == "all" ? tapes::kReceipt : tapes::kControl;
    for (const TapeItem& item : tape.Items()) {
      if (item.kind == TapeItem::Kind::kCut) {
        if (which == tapes::kReceipt) r.Line("--- cut ---");
      } else if ((item.tapes & which) != 0) {
        r.Line(AsReplyLine(TapeLine(item)));
      }
    }
  } else if (sub == "items") {
    // Unlike "all", this lists every item, cuts included, through ItemLine, which also shows the
    // tapes, kind and font.
    for (const TapeItem& item : tape.Items())
      r.Line(ItemLine(item));
  } else if (sub == "clear") {
    // After the tape is cleared, the reply is a bare "ok".
    tape.Clear();
  } else {
    return r.Error("usage: tape [all|control|items|clear]");
  }
  return r.Ok();
}

std::string JournalCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  const std::vector<JournalEntry>& journal = emu.Model().State().fn.journal;
  const auto first = FirstOfLast(w, journal.size());
  // With two words, the count itself was bad. Otherwise too many words were given, so the usage
  // line is shown.
  if (!first) return r.Error(w.size() == 2 ? "a count 0.. is expected" : "usage: journal [N]");
  for (size_t i = *first; i < journal.size(); ++i)
    r.Line(JournalLine(journal[i]));
  return r.Ok();
}

std::string TableCommand(Emulator& emu, std::string_view line, const std::vector<std::string>& w,
                         Reply& r) {
  // Bounds each address part before the narrowing casts below: table and field 0..255, row
  // 0..65535. A negative or non-numeric part fails.
  auto num = [](const std::string& s, int64_t max) -> std::optional<int64_t> {
    auto v = ParseInt64(s);
    if (!v || *v < 0 || *v > max) return std::nullopt;
    return v;
  };
  if (w.size() < 4) return r.Error("usage: table T R F [VALUE]");
  auto t = num(w[1], 255), row = num(w[2], 0xFFFF), f = num(w[3], 255);
  if (!t || !row || !f) return r.Error("bad table address");
  SettingsTables& tables = emu.Model().State().tables;
  const auto tb = static_cast<uint8_t>(*t);
  const auto rw = static_cast<uint16_t>(*row);
  const auto fd = static_cast<uint8_t>(*f);
  // The field must both have a definition and be readable at that row. Otherwise the reply is "no
  // such table field", and no write is attempted.
  const FieldDef* def = tables.Field(tb, fd);
  if (!tables.Read(tb, rw, fd) || def == nullptr) return r.Error("no such table field");
  if (w.size() > 4) {
    // The value is taken from the raw line, not from w, so quoted text keeps its inner blanks.
    const std::string value = RestAfter(line, 4);
    Bytes bytes;
    if (def->type == FieldType::kText) {
      std::string text = value;
      // Only one pair of surrounding quotes is removed. Text without them is stored as given, and
      // a lone `"` (one character) is kept.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
      }
      // Text is stored in code page 1251, so UTF-8 from the channel is converted before it is
      // written.
      const std::string cp = Utf8ToCp1251(text);
      bytes.assign(cp.begin(), cp.end());
    } else {
      auto v = ParseInt64(value);
      // Negative numbers are refused. The value is written little-endian in the field's def->size
      // bytes.
      if (!v || *v < 0) return r.Error("a number is expected");
      PutLE(bytes, static_cast<uint64_t>(*v), def->size);
    }
    // A nonzero result is a device error. It is reported as two hex digits, and the field is not
    // read back.
    if (const uint8_t err = tables.Write(tb, rw, fd, bytes, true)) {
      return r.Error(Format("device error %02X", err));
    }
  }
  // The field is always read back, after any write, so the reply shows what the table now holds.
  if (def->type == FieldType::kText) {
    r.Line("\"" + tables.Text(tb, rw, fd) + "\"");
  } else {
    r.Line(Format("%llu", static_cast<unsigned long long>(tables.Number(tb, rw, fd))));
  }
  return r.Ok();
}

std::string FaultCommand(Emulator& emu, const std::vector<std::string>& w, Reply& r) {
  FaultInjector& faults = emu.Faults();
  const std::string sub = w.size() > 1 ? w[1] : "";
  // add takes exactly one RULE word, so a rule cannot contain blanks. The reply line "fault ID"
  // carries the new fault's id.
  if (sub == "add" && w.size() == 3) {
    std::string error;
    auto rule = ParseFault(w[2], error);
    if (!rule) return r.Error(error);
    r.Line(Format("fault %d", faults.Add(*rule)));
    return r.Ok();
  }
  if (sub == "list" && w.size() == 2) {
    for (const auto& e : faults.List()) {
      r.Line(Format("%d %s seen %llu fired %llu", e.id, e.rule.Text().c_str(),
                    static_cast<unsigned long long>(e.seen),
                    static_cast<unsigned long long>(e.fired)));
    }
    return r.Ok();
  }
  if (sub == "clear" && w.size() <= 3) {
    // Both "fault clear" and "fault clear all" take this path. Removing a single fault by id below
    // leaves silentUntilMs as it is.
    if (w.size() == 2 || w[2] == "all") {
      // What the faults left running goes too: a stall, a silence.
      faults.Clear();
      emu.Model().State().silentUntilMs = INT64_MIN;
      return r.Ok();
    }
    auto id = ParseInt64(w[2]);
    // An id that is not a number, or that no fault has, gives "no fault X".
    if (!id || !faults.Remove(static_cast<int>(*id))) return r.Error("no fault " + w[2]);
    return r.Ok();
  }
  return r.Error("usage: fault add RULE | fault list | fault clear [ID|all]");
}

// get KEY.
std::string GetCommand(Emulator& emu, const std::string& name, Reply& r) {
  // Only called with exactly one key. "get" with no key or extra words falls through to the
  // unknown-command reply.
  const StateKey* key = FindStateKey(name);
  if (key == nullptr) return r.Error("unknown key " + name);
  r.Line(key->get(emu.Model()));
  return r.Ok();
}

// The other commands that only read: the reply, or nothing when the line is not
// one of them.
std::optional<std::string> ReadingCommand(Emulator& emu, const std::vector<std::string>& w,
                                          Reply& r) {
  // "help" and "counters" accept trailing words, while "state", "keys" and "commands" must stand
  // alone. nullopt lets Control try ChangingCommand next.
  const std::string& cmd = w[0];
  if (cmd == "help") {
    for (const ControlCommandHelp& h : kHelp)
      r.Line(Format("%-22s %s", h.syntax, h.help));
  } else if (cmd == "counters") {
    for (const auto& [name, value] : emu.Stats().List())
      r.Line(Format("%s %llu", name.c_str(), static_cast<unsigned long long>(value)));
  } else if (cmd == "state" && w.size() == 1) {
    for (const StateKey& k : StateKeys())
      r.Line(std::string(k.name) + " " + k.get(emu.Model()));
  } else if (cmd == "keys" && w.size() == 1) {
    for (const StateKey& k : StateKeys())
      r.Line(Format("%-20s %s", k.name, k.help));
  } else if (cmd == "commands" && w.size() == 1) {
    for (const CommandDef& c : CommandTable())
      r.Line(HexU(c.code, c.code > 0xFF ? 4 : 2) + " " + c.name);
  } else {
    return std::nullopt;
  }
  return r.Ok();
}

// The commands that change the printer, its faults or its counters.
std::optional<std::string> ChangingCommand(Emulator& emu, std::string_view line,
                                           const std::vector<std::string>& w, Reply& r) {
  const std::string& cmd = w[0];
  // sub is set only when there are exactly two words, so "reset counters now" matches neither
  // reset and ends as an unknown command.
  const std::string sub = w.size() == 2 ? w[1] : "";
  if (cmd == "reset" && sub == "counters") {
    // Counters::Reset zeroes everything except baud, which comes from the command line.
    emu.Stats().Reset();
  } else if (cmd == "reset" && sub == "state") {
    emu.Model().ResetState();
  } else if (cmd == "seed" && w.size() == 2) {
    auto seed = ParseInt64(w[1]);
    if (!seed || *seed < 0) return r.Error("a seed 0.. is expected");
    emu.Faults().Reseed(static_cast<uint64_t>(*seed));
  } else if (cmd == "set" && w.size() >= 3) {
    const StateKey* key = FindStateKey(w[1]);
    if (key == nullptr) return r.Error("unknown key " + w[1]);
    const std::string error = key->set(emu.Model(), RestAfter(line, 2));
    if (!error.empty()) return r.Error(error);
  } else if (cmd == "quit" && w.size() == 1) {
    // The reply is still "ok".
    emu.RequestQuit();
  } else {
    return std::nullopt;
  }
  return r.Ok();
}

}  // namespace

std::span<const ControlCommandHelp> ControlCommands() {
  return kHelp;
}

// Compares the first word with the first word of each channel-only syntax, so "quit now" counts as
// channel-only even though Control would reject it. An empty line gives false.
bool ChannelOnly(std::string_view line) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return false;
  for (const ControlCommandHelp& c : kHelp) {
    const std::string_view syntax = c.syntax;
    if (c.channelOnly && syntax.substr(0, syntax.find(' ')) == w[0]) return true;
  }
  return false;
}

std::string Emulator::Control(std::string_view line) {
  Reply r;
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return r.Error("empty command");
  const std::string& cmd = w[0];
  // What the channel reads and sets is the printer of this moment.
  model_.Advance();

  // The commands with fixed names are dispatched first, and each checks its own arguments. "get"
  // is taken here only with exactly one key.
  if (cmd == "archive") return ArchiveCommand(*this, w, r);
  if (cmd == "tape") return TapeCommand(*this, w, r);
  if (cmd == "journal") return JournalCommand(*this, w, r);
  if (cmd == "documents") return DocumentsCommand(*this, w, r);
  if (cmd == "traffic") return TrafficCommand(*this, w, r);
  if (cmd == "fault") return FaultCommand(*this, w, r);
  if (cmd == "table") return TableCommand(*this, line, w, r);
  if (cmd == "get" && w.size() == 2) return GetCommand(*this, w[1], r);
  if (auto reply = ReadingCommand(*this, w, r)) return *reply;
  if (auto reply = ChangingCommand(*this, line, w, r)) return *reply;
  // The error echoes the whole line, trimmed by TrimControl.
  return r.Error("unknown command '" + std::string(TrimControl(line)) + "', try help");
}

}  // namespace tessan::emu
