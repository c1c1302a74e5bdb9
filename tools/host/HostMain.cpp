// tessan-host: loads the driver at run time, opens a device from a
// configuration file and runs any export from the command line, printing
// every result with its name, the status record field by field and every
// reply XML.
#include <cstdio>
#include <string>
#include <vector>

#include "Actions.h"
#include "Output.h"
#include "base/Text.h"
#include "loader/DriverLoader.h"
#include "platform/Module.h"

namespace {

using tessan::Format;
using namespace tessan::host;

// Also the exit status when the driver cannot be loaded, as the help text's exit status list says.
constexpr int kExitUsage = 2;

void PrintHelp() {
  // Only this first part goes through Format, with %s filled by the driver's file name; a literal
  // percent sign added here would need doubling, while the text appended below is not formatted.
  std::string text = Format(
      "Usage: tessan-host [OPTIONS] ACTION [ARGS] [ACTION [ARGS] ...]\n"
      "\n"
      "Loads the fiscal-printer driver and runs the actions in order, in one process.\n"
      "Every call is printed with its arguments, its result code and name, the\n"
      "status record field by field and any reply XML. Dialogs the driver asks\n"
      "for (InterfaceCallback) are printed and answered as --dialog says.\n"
      "\n"
      "Options (before the first action):\n"
      "  --driver PATH     the driver to load (default: %s beside this tool)\n"
      "  --config FILE     configuration for init and init-noreply\n"
      "  --device N        device number of the calls (default 1)\n"
      "  --dialog MODE     answer to dialogs: ok (the affirmative button offered),\n"
      "                    cancel (the negative one; default), ask (on the terminal),\n"
      "                    or an answer code such as 4 (Retry)\n"
      "  --codepage N      code page of dialog texts: 1251 (default), 866 or 65001\n"
      "  --xml-buffer N    size of the XML buffer handed with the status record\n"
      "                    (default 524288; 0 hands none)\n"
      "  --pass-paths      hand FILE arguments to the driver as paths, for the driver\n"
      "                    to read, instead of their text\n"
      "  -h, --help        this text\n"
      "\n"
      "Actions:\n",
      DriverFileName());
  text += ActionsHelp();
  text +=
      "\n"
      "FILE is a file whose text is passed to the driver, or the XML itself when it\n"
      "begins with '<'. Numbers are decimal or hexadecimal (0x...).\n"
      "\n"
      "Exit status: 0 when every call returned 0, 1 when a call returned another\n"
      "code, 2 when the command line is wrong or the driver cannot be loaded.\n"
      "\n"
      "Examples:\n"
      "  tessan-host --config cfg.xml --device 1 init options status 0x7FFFF lasterror done\n"
      "  tessan-host --config cfg.xml init fiscal tests/data/documents/sale.xml lasterror done\n";
  std::fputs(text.c_str(), stdout);
}

// Returns the usage status so that callers can write return Usage(...).
int Usage(const std::string& message) {
  std::fprintf(stderr, "tessan-host: %s (try --help)\n", message.c_str());
  return kExitUsage;
}

// Accepts what ParseInt64 accepts (decimal or 0x hexadecimal, as the help says) within int32
// range; on failure the value keeps its old content.
bool ParseInt32(const std::string& text, int32_t& value) {
  const auto parsed = tessan::ParseInt64(text);
  if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(*parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Once the first argument not beginning with '-' is seen, every later argument is an action
    // word, even one beginning with '-'. Options therefore count only before the first action, and
    // an empty argument also starts the actions.
    if (!words.empty() || arg.empty() || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      PrintHelp();
      return 0;
    }
    if (arg == "--pass-paths") {
      settings.passPaths = true;
      continue;
    }
    // Every remaining option takes a value, and a repeated option keeps its last value. --dialog
    // changes only the mode and the fixed answer, so it combines with --codepage in either order.
    if (i + 1 >= argc) return Usage("missing value for " + arg);
    const std::string value = argv[++i];
    if (arg == "--driver") {
      settings.driverPath = value;
    } else if (arg == "--config") {
      settings.configArg = value;
    } else if (arg == "--device") {
      if (!ParseInt32(value, settings.device)) return Usage("not a device number: " + value);
    } else if (arg == "--dialog") {
      if (!ParseDialogMode(value, settings.dialog)) return Usage("not a dialog mode: " + value);
    } else if (arg == "--codepage") {
      if (!ParseInt32(value, settings.dialog.codePage)) return Usage("not a code page: " + value);
    } else if (arg == "--xml-buffer") {
      // Zero is allowed and means no buffer is handed with the status record.
      if (!ParseInt32(value, settings.xmlBufferSize) || settings.xmlBufferSize < 0) {
        return Usage("not a buffer size: " + value);
      }
    } else {
      return Usage("unknown option: " + arg);
    }
  }

  // The configuration and every action document are read before the driver is loaded, so a missing
  // file or a bad action ends the run with status 2 and no driver call. --pass-paths applies here
  // whatever its place among the options.
  std::string error;
  if (!settings.configArg.empty() &&
      !LoadDocument(settings.configArg, settings.passPaths, settings.configText, error)) {
    return Usage(error);
  }
  std::vector<Action> actions;
  if (!ParseActions(words, settings, actions, error)) return Usage(error);

  // Without --driver, the driver's file name is looked for in the directory of this tool's module.
  if (settings.driverPath.empty()) {
    settings.driverPath = tessan::platform::ModuleDir() + DriverFileName();
  }
  Driver driver;
  if (!driver.Load(settings.driverPath, error)) {
    std::fprintf(stderr, "tessan-host: %s\n", error.c_str());
    return kExitUsage;
  }
  // RunActions's 0 or 1 becomes the exit status.
  return RunActions(driver.Exports(), settings, actions);
}
