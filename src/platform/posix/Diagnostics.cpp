/*
 * POSIX diagnostics: messages go to stderr, error events go to syslog, stacks come from backtrace,
 * and ExpandEnvironment replaces %NAME%, ${NAME} and $NAME with environment values. ReferenceAt
 * picks the form at a position, and each parser returns where the reference ends, so
 * ExpandEnvironment can copy every other character one by one.
 */
#include "platform/Diagnostics.h"

#include <execinfo.h>
#include <syslog.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tessan::platform {
namespace {

// The references to a variable that ExpandEnvironment knows, each starting
// at text[i]: one past its end and the name it gives, or npos for none.

// %NAME%
size_t PercentReference(const std::string& text, size_t i, std::string& name) {
  const size_t end = text.find('%', i + 1);
  // An empty name, as in "%%", is no reference: the first '%' is copied and the scan goes on from
  // the second.
  if (end == std::string::npos || end <= i + 1) return std::string::npos;
  name = text.substr(i + 1, end - i - 1);
  return end + 1;
}

// ${NAME}
size_t BracedReference(const std::string& text, size_t i, std::string& name) {
  const size_t end = text.find('}', i + 2);
  if (end == std::string::npos) return std::string::npos;
  name = text.substr(i + 2, end - i - 2);
  return end + 1;
}

// $NAME, the name of letters, digits and underscores
size_t BareReference(const std::string& text, size_t i, std::string& name) {
  size_t end = i + 1;
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
    ++end;
  }
  // A '$' that is not followed by a name character, as in "$-", is copied as it is.
  if (end == i + 1) return std::string::npos;
  name = text.substr(i + 1, end - i - 1);
  return end;
}

size_t ReferenceAt(const std::string& text, size_t i, std::string& name) {
  if (text[i] == '%') return PercentReference(text, i, name);
  // A '$' at the very end of the text is copied as it is.
  if (text[i] != '$' || i + 1 >= text.size()) return std::string::npos;
  return text[i + 1] == '{' ? BracedReference(text, i, name) : BareReference(text, i, name);
}

}  // namespace

void DebugOutput(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ReportErrorEvent(const std::string& source, const std::string& text) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  // openlog sets a process-wide identity, so the lock keeps one caller's openlog, syslog and
  // closelog together.
  openlog(source.c_str(), LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%s", text.c_str());
  closelog();
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::vector<void*> CaptureStack(int skip, int maxFrames) {
  // The extra slot holds CaptureStack's own frame, which is dropped along with the first skip
  // callers.
  std::vector<void*> frames(static_cast<size_t>(maxFrames + skip + 1));
  const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
  std::vector<void*> out;
  for (int i = skip + 1; i < n; ++i)
    out.push_back(frames[static_cast<size_t>(i)]);
  return out;
}

std::string ExpandEnvironment(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    std::string name;
    const size_t end = ReferenceAt(text, i, name);
    if (end == std::string::npos) {
      out += text[i];
      ++i;
      continue;
    }
    // A variable that is not set, or an empty name, stays as written.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    // With HOME=/h, "${HOME}/x" becomes "/h/x"; with NOPE unset, "%NOPE%" stays "%NOPE%".
    out += value != nullptr ? std::string(value) : text.substr(i, end - i);
    i = end;
  }
  return out;
}

}  // namespace tessan::platform
