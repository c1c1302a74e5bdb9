// Reading what the code under test wrote to an in-memory log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fpCommon/log/Log.h"
#include "platform/Clock.h"

namespace tessan::test {

// An in-memory log that already left its start-up block, so that its level
// filter applies as configured.
inline std::unique_ptr<TLog> MemoryLog(int32_t level, platform::Clock& clock) {
  auto log = TLog::InMemory(level, clock);
  log->EndInitBlock();
  return log;
}

// The lines of an in-memory log with their levels, "L|text".
inline std::vector<std::string> LogLines(const TLog& log) {
  std::vector<std::string> out;
  for (const LogRecord& r : log.Records())
    out.push_back(std::to_string(r.level) + "|" + r.text);
  return out;
}

inline bool HasLine(const TLog& log, int32_t level, const std::string& text) {
  for (const LogRecord& r : log.Records()) {
    if (r.level == level && r.text == text) return true;
  }
  return false;
}

inline int CountLines(const TLog& log, const std::string& text) {
  int n = 0;
  for (const LogRecord& r : log.Records())
    n += r.text == text ? 1 : 0;
  return n;
}

}  // namespace tessan::test
