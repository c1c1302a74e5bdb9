// Crash reports: a description of the exception being handled with a walk
// of the call stack, given back to the caller and appended to the dump file
// beside the module (Tessan.stk, rolled over to Tessan.tx1 at 20 MB). When
// the report itself cannot be written, one line goes to the debugger output
// and the system event log.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace tessan {

inline constexpr int64_t kStackDumpRollSize = 20971520;

// Describes the exception currently being handled (when called inside a
// catch block) or just the call site. text names the operation, e.g.
// "Initialization exception" or an export's name; empty gives
// "Unprocessed exception". The clock dates the last-resort line when the
// dump file cannot be written.
std::string StackDump(const std::string& text, platform::Clock& clock);

// The same for a hardware fault at faultAddress, whose module line opens the
// walk.
std::string StackDumpAt(const std::string& text, const void* faultAddress, platform::Clock& clock);

// The one-line last-resort report, stamped with the clock's time.
void ReportFailure(const std::string& text, platform::Clock& clock);

// Paths of the dump file and its predecessor.
std::string StackDumpFileName();
std::string StackDumpOldFileName();

}  // namespace tessan
