// The actions of tessan-host: one export call each, run in command-line
// order within one process against one loaded driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "loader/DriverLoader.h"

namespace tessan::host {

struct Settings {
  std::string driverPath;
  std::string configArg;   // as given on the command line
  std::string configText;  // what UFRInitXML receives
  int32_t device = 1;
  DialogPolicy dialog;
  int32_t xmlBufferSize = UFR_REPLY_BUFFER_SIZE;  // status record's XML buffer; 0 = none
  bool passPaths = false;
};

struct ActionKind;

struct Action {
  const ActionKind* kind = nullptr;
  std::string documentArg;   // as given
  std::string documentText;  // what the driver receives
  bool hasNumber = false;
  int64_t number = 0;
};

// Resolves a document argument: XML given inline (it begins with '<'), a
// path handed over as it is (--pass-paths), or the contents of the file.
bool LoadDocument(const std::string& arg, bool passPaths, std::string& text, std::string& error);

// Splits the action words of the command line into actions; reads every
// document up front so that a missing file stops the run before any call.
bool ParseActions(const std::vector<std::string>& words, const Settings& settings,
                  std::vector<Action>& actions, std::string& error);

// The action list for --help.
std::string ActionsHelp();

// Runs the actions in order. Returns 0 when every call returned 0, else 1.
int RunActions(const DriverExports& exports, Settings& settings,
               const std::vector<Action>& actions);

}  // namespace tessan::host
