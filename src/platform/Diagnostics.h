// Last-resort diagnostics: debugger output, the system event log, a modal
// message box, stack capture and environment expansion.
#pragma once

#include <string>
#include <vector>

namespace tessan::platform {

// OutputDebugStringA on Windows; a line on stderr elsewhere.
void DebugOutput(const std::string& text);
// An error event (category 1, identifier 1, one string) in the Windows event
// log under the given source; syslog at LOG_ERR elsewhere.
void ReportErrorEvent(const std::string& source, const std::string& text);
// A system-modal message box; a line on stderr elsewhere.
void ShowErrorBox(const std::string& text, const std::string& caption);

// Return addresses of the calling thread's stack, innermost first, after
// skipping the given number of frames (this function's own frame is never included).
std::vector<void*> CaptureStack(int skip, int maxFrames = 62);

// Expands environment variables: %NAME% everywhere, and $NAME / ${NAME} on POSIX.
std::string ExpandEnvironment(const std::string& text);

}  // namespace tessan::platform
