/*
 * Parses the host tool's command words into a list of actions and runs them one by one against the
 * driver's exported functions, printing each call and its results. The kActions table ties each
 * action name to its argument shape, usage and help text, and a Runner member function.
 * ParseActions checks arguments and reads document files up front, so bad input fails before any
 * driver call. RunActions then dispatches each action through its member pointer on one Runner,
 * which shares the Settings, including the device number, and records whether anything failed.
 */
#include "Actions.h"

#include <fstream>
#include <sstream>

#include "Output.h"
#include "base/Text.h"
#include "fpCommon/host/Options.h"
#include "platform/ResourceReader.h"

namespace tessan::host {

// None takes no argument, Document takes a file path or inline XML, and Number takes an integer
// checked by ParseNumber.
enum class Arg { None, Document, Number };

class Runner;

// One row of kActions. run is called on the shared Runner, and ParseActions compares run against
// Runner members to apply checks for particular actions.
struct ActionKind {
  const char* name;
  Arg required;
  bool optionalNumber;  // a trailing number may follow
  const char* usage;
  const char* help;
  void (Runner::*run)(const Action&);
};

namespace {

// Room for a reply XML, as the driver expects of its hosts.
constexpr size_t kReplyBufferSize = UFR_REPLY_BUFFER_SIZE;
// Short-string buffers of UFRGetOptions: a length byte and up to 255 characters.
constexpr int32_t kShortStringMax = 255;

// Inline XML (leading '<') longer than 40 characters is cut for display: a 100-character document
// prints as its first 40 characters plus "...". File names print whole.
std::string DocumentLabel(const std::string& arg) {
  if (arg.empty() || arg[0] != '<') return Quoted(arg);
  constexpr size_t kShown = 40;
  return arg.size() <= kShown ? Quoted(arg) : Quoted(arg.substr(0, kShown) + "...");
}

}  // namespace

// Each public method prints the call it makes, makes it with s_.device and prints what came back.
// worst_ becomes 1 on any non-zero result code or a missing schema, and never goes back to 0.
class Runner {
 public:
  Runner(const DriverExports& exports, Settings& settings) : e_(exports), s_(settings) {}
  int Worst() const { return worst_; }

  void Init(const Action&) {
    Line(Format("UFRInitXML(%d, %s)", s_.device, DocumentLabel(s_.configArg).c_str()));
    std::vector<char> reply(kReplyBufferSize, '\0');
    Result(
        e_.InitXML(s_.device, s_.configText.c_str(), HostInterfaceCallback, nullptr, reply.data()));
    Block("XMLReturn", ZeroTerminated(reply.data(), reply.size()));
  }

  void InitNoReply(const Action&) {
    Line(Format("UFRInit(%d, %s)", s_.device, DocumentLabel(s_.configArg).c_str()));
    Result(e_.Init(s_.device, s_.configText.c_str(), HostInterfaceCallback, nullptr));
  }

  void Status(const Action& a) {
    // ParseNumber lets -1 through, and the cast turns it into the mask 0xFFFFFFFF.
    const auto fields = static_cast<uint32_t>(a.number);
    Line(Format("UFRGetStatus(%d, 0x%08X)", s_.device, fields));
    // With an xmlBufferSize of 0 the vector is empty, and NewStatus passes a null XML buffer.
    std::vector<char> xml(static_cast<size_t>(s_.xmlBufferSize), '\0');
    UFRStatus status = NewStatus(xml);
    Result(e_.GetStatus(s_.device, &status, fields));
    PrintStatus(status, fields, status.XMLBuffer, xml.size());
  }

  void Fiscal(const Action& a) {
    Line(Format("UFRFiscalDocument(%d, %s)", s_.device, DocumentLabel(a.documentArg).c_str()));
    std::vector<char> xml(static_cast<size_t>(s_.xmlBufferSize), '\0');
    UFRStatus status = NewStatus(xml);
    uint32_t filled = 0;
    Result(e_.FiscalDocument(s_.device, a.documentText.c_str(), &status, &filled));
    Line(Format("  FieldsFilled: 0x%08X", filled));
    PrintStatus(status, filled, status.XMLBuffer, xml.size());
  }

  void Unfiscal(const Action& a) {
    const uint32_t flags = Flags(a);
    Line(Format("UFRUnfiscalPrint(%d, %s, 0x%08X)", s_.device, DocumentLabel(a.documentArg).c_str(),
                flags));
    Result(e_.UnfiscalPrint(s_.device, a.documentText.c_str(), flags));
  }

  void Program(const Action& a) {
    Line(Format("UFRProgram(%d, %s)", s_.device, DocumentLabel(a.documentArg).c_str()));
    Result(e_.Program(s_.device, a.documentText.c_str()));
  }

  void Display(const Action& a) {
    const uint32_t flags = Flags(a);
    Line(Format("UFRCustomerDisplay(%d, %s, 0x%08X)", s_.device,
                DocumentLabel(a.documentArg).c_str(), flags));
    Result(e_.CustomerDisplay(s_.device, a.documentText.c_str(), flags));
  }

  void Drawer(const Action& a) {
    const auto drawer = static_cast<int32_t>(a.number);
    Line(Format("UFROpenDrawer(%d, %d)", s_.device, drawer));
    Result(e_.OpenDrawer(s_.device, drawer));
  }

  void ZReport(const Action& a) {
    // Without a number the capacity is kReplyBufferSize. ParseActions has already kept it within 0
    // to INT32_MAX, and 0 hands the driver a null buffer while size also starts at 0.
    const auto capacity = static_cast<int32_t>(a.hasNumber ? a.number : kReplyBufferSize);
    Line(Format("UFRGetZReportData(%d, %d)", s_.device, capacity));
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    int32_t size = capacity;
    Result(e_.GetZReportData(s_.device, capacity > 0 ? buffer.data() : nullptr, &size));
    Line(Format("  BufferSize: %d", size));
    Block("XMLBuffer", ZeroTerminated(buffer.data(), buffer.size()));
  }

  void Options(const Action&) {
    Line(Format("UFRGetOptions(%d)", s_.device));
    uint64_t options = 0;
    // Each buffer holds a length byte plus kShortStringMax characters, so the maximum passed to
    // the driver is one less than the buffer size.
    uint8_t name[kShortStringMax + 1] = {};
    uint8_t version[kShortStringMax + 1] = {};
    uint8_t state[kShortStringMax + 1] = {};
    Result(e_.GetOptions(s_.device, &options, name, kShortStringMax, version, kShortStringMax,
                         state, kShortStringMax));
    Line(Format("  Options: 0x%016llX", static_cast<unsigned long long>(options)));
    const std::string names = OptionNames(options);
    Line("  Names: " + (names.empty() ? std::string("(none)") : names));
    Line("  DriverName: " + Quoted(ShortString(name, sizeof name)));
    Line("  VersionInfo: " + Quoted(ShortString(version, sizeof version)));
    Line("  DriverState: " + Quoted(ShortString(state, sizeof state)));
  }

  void Menu(const Action& a) {
    Line(Format("UFRMenuOperation(%d, %s)", s_.device, DocumentLabel(a.documentArg).c_str()));
    std::vector<char> reply(kReplyBufferSize, '\0');
    // The driver receives the address of a pointer to the zeroed reply buffer, and the printed
    // reply is read from reply.
    char* replyAddress = reply.data();
    Result(e_.MenuOperation(s_.device, a.documentText.c_str(), &replyAddress));
    Block("ReplyBuffer", ZeroTerminated(reply.data(), reply.size()));
  }

  void Started(const Action&) {
    Line(Format("UFRStarted(%d)", s_.device));
    e_.Started(s_.device);
  }

  void LastError(const Action&) {
    Line(Format("UFRGetLastLogicError(%d)", s_.device));
    UFRLastLogicError error = {};
    e_.GetLastLogicError(s_.device, &error);
    PrintLastError(error);
  }

  void MaxProtocol(const Action&) {
    Line("UFRMaxProtocolSupported()");
    Line(Format("  protocol version: %d", e_.MaxProtocolSupported()));
  }

  void Done(const Action&) {
    Line(Format("UFRDone(%d)", s_.device));
    e_.Done(s_.device);
  }

  // Only changes s_.device for the actions after it. It makes no driver call and prints no result.
  void Device(const Action& a) {
    s_.device = static_cast<int32_t>(a.number);
    Line(Format("device %d", s_.device));
  }

  void Schema(const Action&) {
    Line("schema DEVICECONFIGV01XSD");
    std::string data;
    std::string error;
    // Reads an embedded resource from the driver file named by s_.driverPath. Failure counts in
    // worst_ even though no driver call is made.
    if (!platform::ReadRcDataResource(s_.driverPath, "DEVICECONFIGV01XSD", data, error)) {
      Line("  not available: " + error);
      worst_ = 1;
      return;
    }
    Line(Format("  size: %zu bytes", data.size()));
    Block("text", data);
  }

 private:
  // Any non-zero code marks the run as failed, while zero leaves worst_ as it was.
  void Result(int32_t code) {
    Line("  result: " + CodeText(code));
    if (code != 0) worst_ = 1;
  }

  // Size is set to UFR_STATUS_SIZE and the XML fields point into the caller's vector, which must
  // outlive the driver call. An empty vector gives a null pointer with size 0.
  UFRStatus NewStatus(std::vector<char>& xml) const {
    UFRStatus status = {};
    status.Size = UFR_STATUS_SIZE;
    status.XMLBuffer = xml.empty() ? nullptr : xml.data();
    status.XMLBufferSize = static_cast<int32_t>(xml.size());
    return status;
  }

  // The optional trailing number; when it is absent the flags are 0.
  static uint32_t Flags(const Action& a) {
    return a.hasNumber ? static_cast<uint32_t>(a.number) : 0u;
  }

  const DriverExports& e_;
  Settings& s_;
  int worst_ = 0;
};

namespace {

// ActionsHelp lists the actions in this order. Names must stay distinct, because FindAction
// returns the first match.
const ActionKind kActions[] = {
    {"init", Arg::None, false, "init", "UFRInitXML with the --config text; prints the reply",
     &Runner::Init},
    {"init-noreply", Arg::None, false, "init-noreply", "UFRInit with the --config text",
     &Runner::InitNoReply},
    {"status", Arg::Number, false, "status MASK",
     "UFRGetStatus with a request mask such as 0x7FFFF", &Runner::Status},
    {"fiscal", Arg::Document, false, "fiscal FILE",
     "UFRFiscalDocument; prints the filled fields and reply", &Runner::Fiscal},
    {"unfiscal", Arg::Document, true, "unfiscal FILE [FLAGS]", "UFRUnfiscalPrint",
     &Runner::Unfiscal},
    {"program", Arg::Document, false, "program FILE", "UFRProgram", &Runner::Program},
    {"display", Arg::Document, true, "display FILE [FLAGS]", "UFRCustomerDisplay",
     &Runner::Display},
    {"drawer", Arg::Number, false, "drawer N", "UFROpenDrawer", &Runner::Drawer},
    {"zreport", Arg::None, true, "zreport [CAPACITY]",
     "UFRGetZReportData (default 524288 bytes; 0: no buffer)", &Runner::ZReport},
    {"options", Arg::None, false, "options", "UFRGetOptions; prints the options by name",
     &Runner::Options},
    {"menu", Arg::Document, false, "menu FILE", "UFRMenuOperation; prints the reply",
     &Runner::Menu},
    {"started", Arg::None, false, "started", "UFRStarted", &Runner::Started},
    {"lasterror", Arg::None, false, "lasterror", "UFRGetLastLogicError", &Runner::LastError},
    {"maxprotocol", Arg::None, false, "maxprotocol", "UFRMaxProtocolSupported",
     &Runner::MaxProtocol},
    {"done", Arg::None, false, "done", "UFRDone", &Runner::Done},
    {"device", Arg::Number, false, "device N", "use device number N for the following actions",
     &Runner::Device},
    {"schema", Arg::None, false, "schema", "prints the driver's embedded schema (Windows only)",
     &Runner::Schema},
};

const ActionKind* FindAction(const std::string& name) {
  for (const ActionKind& kind : kActions) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// Accepts INT32_MIN through UINT32_MAX, so one range covers signed values such as drawer numbers
// and unsigned masks. For example, 4294967295 passes and -4294967296 fails.
bool ParseNumber(const std::string& text, int64_t& value) {
  const auto parsed = ParseInt64(text);
  if (!parsed || *parsed < INT32_MIN || *parsed > UINT32_MAX) return false;
  value = *parsed;
  return true;
}

}  // namespace

// Text starting with '<' is taken as inline XML, and passPaths hands the path itself to the
// driver. Otherwise the whole file is read as binary. An empty arg is treated as a path and fails
// to open.
bool LoadDocument(const std::string& arg, bool passPaths, std::string& text, std::string& error) {
  if ((!arg.empty() && arg[0] == '<') || passPaths) {
    text = arg;
    return true;
  }
  std::ifstream in(arg, std::ios::binary);
  if (!in) {
    error = "cannot read " + arg;
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

bool ParseActions(const std::vector<std::string>& words, const Settings& settings,
                  std::vector<Action>& actions, std::string& error) {
  // i advances only past the words each action consumes. For example, "status 7 drawer 1" yields
  // two actions: status with 7, then drawer with 1.
  for (size_t i = 0; i < words.size();) {
    const ActionKind* kind = FindAction(words[i]);
    if (kind == nullptr) {
      error = "unknown action: " + words[i];
      return false;
    }
    ++i;
    Action action;
    action.kind = kind;
    if (kind->required != Arg::None) {
      if (i >= words.size()) {
        error = std::string("missing argument: ") + kind->usage;
        return false;
      }
      const std::string& arg = words[i++];
      if (kind->required == Arg::Number) {
        if (!ParseNumber(arg, action.number)) {
          error = std::string("not a number: ") + arg + " (" + kind->usage + ")";
          return false;
        }
        action.hasNumber = true;
      } else {
        action.documentArg = arg;
        if (!LoadDocument(arg, settings.passPaths, action.documentText, error)) return false;
      }
    }
    // A trailing number is an optional argument; an action name never parses as one.
    if (kind->optionalNumber && i < words.size() && ParseNumber(words[i], action.number)) {
      action.hasNumber = true;
      ++i;
    }
    // Checked at parse time, so a missing --config stops the run before any driver call.
    if ((kind->run == &Runner::Init || kind->run == &Runner::InitNoReply) &&
        settings.configArg.empty()) {
      error = std::string(kind->name) + " needs --config";
      return false;
    }
    // ParseNumber allows negatives and values up to UINT32_MAX, but the capacity becomes an
    // int32_t buffer size, so only 0 to INT32_MAX is kept.
    if (kind->run == &Runner::ZReport && action.hasNumber &&
        (action.number < 0 || action.number > INT32_MAX)) {
      error = "zreport CAPACITY must be 0 or more";
      return false;
    }
    actions.push_back(std::move(action));
  }
  if (actions.empty()) {
    error = "no action given";
    return false;
  }
  return true;
}

// One line per kActions row, with the usage left-aligned in 22 columns.
std::string ActionsHelp() {
  std::string out;
  for (const ActionKind& kind : kActions) {
    out += Format("  %-22s %s\n", kind.usage, kind.help);
  }
  return out;
}

// All actions share one Runner and the same Settings, so a device action changes the number used
// by the actions after it. The return value is Runner::Worst, which is 0 or 1.
int RunActions(const DriverExports& exports, Settings& settings,
               const std::vector<Action>& actions) {
  SetDialogPolicy(settings.dialog);
  Runner runner(exports, settings);
  for (const Action& action : actions) {
    (runner.*(action.kind->run))(action);
    Flush();
  }
  return runner.Worst();
}

}  // namespace tessan::host
