/*
 * Parses the emulator's command-line options and builds the --help text. ParseOptions walks the
 * arguments, taking --help on its own and looking every other word up in kOptionRules. Each rule
 * consumes the next argument and stores it in Options through its apply function, which may leave
 * a reason in why for BadValue to report. --set, --print-ms and --report-ms only queue key/value
 * pairs in o.presets; they are not applied here. HelpText joins fixed prose with lists drawn from
 * the state keys, the command table and the control commands, wrapping those entries through
 * HelpEntry.
 */
#include "core/control/Options.h"

#include "base/Text.h"
#include "core/control/ControlCommands.h"
#include "core/control/StateKeys.h"
#include "core/model/commands/Command.h"
#include "core/picture/TapePicture.h"

namespace tessan::emu {
namespace {

// Both bounds are inclusive. Text that is not a number gives nullopt, just as a value out of range
// does.
std::optional<int64_t> Number(const std::string& s, int64_t min, int64_t max) {
  auto v = ParseInt64(s);
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

// Characters, not bytes, of a UTF-8 text: the help has Cyrillic in it.
size_t Utf8Length(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "ФН" is four bytes but two
  // characters, which keeps the wrapping in columns rather than bytes.
  size_t n = 0;
  for (unsigned char ch : s)
    n += (ch & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// "    NAME  help..." with the help wrapped at 79 columns under its own column.
std::string HelpEntry(const char* name, const char* help) {
  constexpr size_t kIndent = 32, kWidth = 79;
  // Four blanks, the name padded to 27, and one blank make 32 = kIndent. A longer name, say of 30
  // characters, makes out 35 long, so the help starts on the next line at column 32.
  std::string out = Format("    %-27s ", name);
  if (out.size() > kIndent) out += "\n" + std::string(kIndent, ' ');
  size_t column = kIndent;
  std::string word;
  // The appended blank flushes the last word through the same path as the others.
  const std::string text = std::string(help) + " ";
  for (char ch : text) {
    if (ch != ' ') {
      word += ch;
      continue;
    }
    // Runs of blanks produce empty words, which are skipped.
    if (word.empty()) continue;
    // The first word on a line is never moved, even if it overflows. Without the column > kIndent
    // test, a word longer than 47 characters would break lines forever.
    if (column > kIndent && column + 1 + Utf8Length(word) > kWidth) {
      out += "\n" + std::string(kIndent, ' ');
      column = kIndent;
    }
    // A blank goes before every word except the first on its line.
    if (column > kIndent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += Utf8Length(word);
    word.clear();
  }
  return out + "\n";
}

std::string FontList() {
  std::string list;
  for (const std::string& path : MonospaceFontPaths()) {
    // Each path after the first goes on a new line, indented 23 columns to sit under the option
    // help in HelpText.
    list += (list.empty() ? "" : ",\n                       ") + path;
  }
  return list;
}

}  // namespace

namespace {

// One option that takes a value: it sets the options from the value, or
// returns false for a value it does not take (a reason may go into `why`).
struct OptionRule {
  const char* name;
  // The name must match an argument exactly. apply receives the following argument as value.
  bool (*apply)(Options& o, const std::string& value, std::string& why);
};

// Accepts 0..65535. out is left unset when the value is refused.
bool Port(std::optional<int>& out, const std::string& value) {
  auto n = Number(value, 0, 65535);
  if (n) out = static_cast<int>(*n);
  return n.has_value();
}

// Any non-empty text is accepted. An empty path returns false, so the parse fails.
bool Path(std::optional<std::string>& out, const std::string& value) {
  out = value;
  return !value.empty();
}

// Anything other than the three words returns false with no reason, giving "bad value for
// --protocol: x".
bool Protocol(Options& o, const std::string& v, std::string&) {
  if (v == "auto") {
    o.protocol = ProtocolChoice::kAuto;
  } else if (v == "old") {
    o.protocol = ProtocolChoice::kOld;
  } else if (v == "alt") {
    o.protocol = ProtocolChoice::kAlt;
  } else {
    return false;
  }
  return true;
}

bool Fault(Options& o, const std::string& v, std::string& why) {
  auto rule = ParseFault(v, why);
  // ParseFault fills why on failure, so the error reads "--fault x: why".
  if (rule) o.faults.push_back(*rule);
  return rule.has_value();
}

// --print-ms and --report-ms: shorthands of the state keys of the same names.
template <size_t N>
bool PrintLength(Options& o, const std::string& v, std::string&) {
  // N selects the state key. The pair is queued before the range check, but a false return fails
  // the whole parse, so a bad value never reaches a returned Options.
  static constexpr const char* kKeys[] = {"print-ms", "report-ms"};
  o.presets.emplace_back(kKeys[N], v);
  return Number(v, 0, kMaxPrintMs).has_value();
}

bool Preset(Options& o, const std::string& v, std::string&) {
  // The text is split at the first '=', so the value may itself contain '='. The key must be a
  // known state key; the value is checked only when the preset is applied.
  const size_t eq = v.find('=');
  if (eq == std::string::npos || FindStateKey(v.substr(0, eq)) == nullptr) return false;
  o.presets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
  return true;
}

// The lambdas capture nothing, so they convert to the plain function pointers OptionRule holds.
constexpr OptionRule kOptionRules[] = {
    {"--tcp", [](Options& o, const std::string& v, std::string&) { return Port(o.tcpPort, v); }},
    {"--control",
     [](Options& o, const std::string& v, std::string&) { return Port(o.controlPort, v); }},
    {"--http", [](Options& o, const std::string& v, std::string&) { return Port(o.httpPort, v); }},
    {"--pty", [](Options& o, const std::string& v, std::string&) { return Path(o.ptyLink, v); }},
    {"--trace",
     [](Options& o, const std::string& v, std::string&) { return Path(o.traceFile, v); }},
    {"--tape", [](Options& o, const std::string& v, std::string&) { return Path(o.tapeDir, v); }},
    {"--tape-font",
     [](Options& o, const std::string& v, std::string&) { return Path(o.tapeFont, v); }},
    {"--baud",
     [](Options& o, const std::string& v, std::string&) {
       // Accepts 0..4000000; a refused value stores 0 but fails the parse.
       const auto n = Number(v, 0, 4000000);
       o.baud = n.value_or(0);
       return n.has_value();
     }},
    {"--protocol", Protocol},
    {"--seed",
     [](Options& o, const std::string& v, std::string&) {
       // Any non-negative 64-bit number is accepted. The value is stored before the sign check,
       // but a false return ends the parse.
       const auto n = ParseInt64(v);
       o.seed = static_cast<uint64_t>(n.value_or(0));
       return n && *n >= 0;
     }},
    {"--frame-timeout",
     [](Options& o, const std::string& v, std::string&) {
       // Accepts 10..60000 milliseconds.
       const auto n = Number(v, 10, 60000);
       o.frameTimeoutMs = static_cast<int>(n.value_or(0));
       return n.has_value();
     }},
    {"--fault", Fault},
    {"--print-ms", PrintLength<0>},
    {"--report-ms", PrintLength<1>},
    {"--set", Preset},
};

// A linear search by exact name, so "--tcp=5" is an unknown option.
const OptionRule* FindRule(const std::string& name) {
  for (const OptionRule& r : kOptionRules) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

// "bad value for --tcp: x", or with the rule's reason "--fault x: why".
std::string BadValue(const std::string& option, const std::string& value, const std::string& why) {
  // Without a reason, the message says "bad value for" the option; with one, it puts the option
  // and value first and the reason after.
  std::string error = why.empty() ? "bad value for " + option + ": " : option + " ";
  error += value;
  if (!why.empty()) error.append(": ").append(why);
  return error;
}

}  // namespace

// A single pass over the arguments; the first failure sets error and returns nullopt. --help may
// appear anywhere, and the other options are still checked. A value is always the next argument,
// even one that starts with "--": "--trace --tcp" names the trace file "--tcp".
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    const OptionRule* rule = FindRule(a);
    if (rule == nullptr) {
      // Words beginning "--" are reported as unknown options and others as unknown arguments.
      error = a.rfind("--", 0) == 0 ? "unknown option " + a : "unknown argument " + a;
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return std::nullopt;
    }
    const std::string& v = args[++i];
    std::string why;
    if (!rule->apply(o, v, why)) {
      error = BadValue(a, v, why);
      return std::nullopt;
    }
  }
  // At least one transport is needed unless --help was given, so "--help" alone parses.
  if (!o.help && !o.tcpPort && !o.ptyLink) {
    error = "give --tcp PORT and/or --pty LINK";
    return std::nullopt;
  }
  return o;
}

std::string HelpText() {
  std::string h =
      "Usage: tessan-emu [--tcp PORT] [--pty LINK] [options]\n"
      "\n"
      "A virtual fiscal printer for testing the Tessan driver. It speaks the old\n"
      "(STX/LRC, ENQ/ACK/NAK) and the alternative (0x8F, CRC-16) protocol over TCP\n"
      "on 127.0.0.1 and/or a pseudo-terminal. At start it prints one line per\n"
      "listening endpoint (\"tcp-port N\", \"pty /dev/pts/N\", \"control-port N\",\n"
      "\"http-port N\"), then \"ready\".\n"
      "\n"
      "Transports:\n"
      "  --tcp PORT           listen on 127.0.0.1:PORT, one client at a time; a new\n"
      "                       client takes over from the previous one. 0 picks a\n"
      "                       free port.\n"
      "  --pty LINK           create a pseudo-terminal and make LINK a symbolic link\n"
      "                       to its slave side (an existing symbolic link is replaced).\n"
      "  --baud RATE          pace the line like a serial one, both ways: no faster\n"
      "                       than 10 bits per byte at RATE, what is sent as well as\n"
      "                       what is heard. 0 (default) sends and hears at once.\n"
      "\n"
      "Link:\n"
      "  --protocol MODE      auto (default): per connection by what arrives; old; alt.\n"
      "  --frame-timeout MS   a partial request frame is dropped when its next byte\n"
      "                       is later than this (default 1000).\n"
      "\n"
      "Control and diagnostics:\n"
      "  --control PORT       line-based control channel on 127.0.0.1:PORT (0 picks a\n"
      "                       free port); send \"help\" for its commands.\n"
      "  --http PORT          the panel: a page on http://127.0.0.1:PORT/ with the\n"
      "                       tape as it prints, the state, the journal and buttons\n"
      "                       for paper, cover, drawer and faults (0 picks a free\n"
      "                       port); it draws the tape in the font of --tape-font.\n"
      "  --trace FILE         write the traffic to FILE: time, channel, direction, hex.\n"
      "\n"
      "Faults:\n"
      "  --seed N             seed of the fault generator (default 1); the same seed\n"
      "                       and the same traffic give the same faults.\n"
      "  --fault RULE         add a fault; repeatable. RULE is KIND[:OPTION,...]\n"
      "                       KIND: drop        leave one byte of the answer frame out\n"
      "                             corrupt     alter one byte of the answer frame\n"
      "                             delay       hold the answer frame in the middle\n"
      "                             nak         refuse the request unexecuted (NAK in\n"
      "                                         the old protocol, silence in the other)\n"
      "                             lose-answer execute, send no answer; it stays pending\n"
      "                                         for ENQ / a repeat of the sequence number\n"
      "                             trash       send garbage before the answer frame\n"
      "                             close       drop the connection when the request\n"
      "                                         arrives (pseudo-terminal: forget the link\n"
      "                                         state instead)\n"
      "                             stall       ignore everything for a while\n"
      "                             mute        execute, then say nothing at all (not\n"
      "                                         even the old protocol's ACK) on any\n"
      "                                         connection for a while; the answer stays\n"
      "                                         pending as for lose-answer\n"
      "                             refuse      answer with device error code=HEX,\n"
      "                                         unexecuted\n"
      "                             lose-ack    old protocol: execute and answer, but\n"
      "                                         the ACK of the request is lost; the\n"
      "                                         answer stays pending until ACKed\n"
      "                             garble-ack  the same, with byte=HEX in the ACK's\n"
      "                                         place; neither fires in the other\n"
      "                                         protocol\n"
      "                             short-answer execute; a successful answer comes\n"
      "                                         well framed without its last bytes=N\n"
      "                                         data bytes (1)\n"
      "                             long-answer the same with bytes=N more (4), as a\n"
      "                                         newer firmware's added fields\n"
      "                       OPTION: frame=K   once, on the K-th request frame after\n"
      "                                         the fault was added\n"
      "                               rate=P    on each request frame with chance P\n"
      "                                         (exactly one of frame/rate)\n"
      "                               cmd=HEX   only frames of this command (11, FF01)\n"
      "                               ms=N      delay / stall / mute length (300 / 3000\n"
      "                                         / 30000)\n"
      "                               code=HEX  refuse: the device error (33, 0x4E)\n"
      "                               byte=HEX  garble-ack: the byte sent (FE)\n"
      "                               bytes=N   trash length (4); short-answer,\n"
      "                                         long-answer: by how much (1, 4)\n"
      "                               count=N   rate faults: at most N times\n"
      "                       e.g. --fault corrupt:rate=0.02 --fault lose-answer:frame=5\n"
      "\n"
      "Printing:\n"
      "  --print-ms MS        how long printing an operation takes: the state answers\n"
      "                       show submode 5 meanwhile (default 50)\n"
      "  --report-ms MS       the same for a long report such as Z, submode 4 (300)\n"
      "  --tape DIR           write every document the printer cuts off into DIR as\n"
      "                       NNNN.txt (its lines, UTF-8; pictures and barcodes as\n"
      "                       [...] placeholders) and NNNN.png (576 dots wide, one\n"
      "                       bit per dot), numbered on from the highest in DIR; at\n"
      "                       exit, what is printed but not cut is written too\n"
      "  --tape-font FILE     the font text is drawn in on the pictures; default the\n"
      "                       first of " +
      FontList() +
      "\n"
      "\n"
      "Printer state:\n"
      "  --set KEY=VALUE      preset the state; repeatable. Keys:\n";
  // Every state key is listed through HelpEntry, so the keys and their wrapped help line up in
  // columns.
  for (const StateKey& k : StateKeys())
    h += HelpEntry(k.name, k.help);
  h += "\n"
       "  --help               this text\n"
       "\n"
       "Printer commands executed (every other code gets device error 0x37):\n";
  // Codes are formatted as in the channel's "commands": four hex digits above 0xFF, two otherwise.
  for (const CommandDef& c : CommandTable())
    h += Format("    %s_%s\n", HexU(c.code, c.code > 0xFF ? 4 : 2).c_str(), c.name);
  h += "\n"
       "Control channel commands (one per line; the reply ends with \"ok\" or\n"
       "\"error: ...\"):\n";
  // ControlCommands returns kHelp, so this list and the channel's "help" come from the same table.
  for (const ControlCommandHelp& c : ControlCommands())
    h += HelpEntry(c.syntax, c.help);
  h += "\n"
       "SIGINT, SIGTERM or the control command \"quit\" stop the emulator cleanly.\n";
  return h;
}

}  // namespace tessan::emu
