#include "platform/Diagnostics.h"

#include <execinfo.h>
#include <syslog.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tessan::platform {

void DebugOutput(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ReportErrorEvent(const std::string& source, const std::string& text) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  openlog(source.c_str(), LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%s", text.c_str());
  closelog();
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::vector<void*> CaptureStack(int skip, int maxFrames) {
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
  auto append_var = [&](const std::string& name, const std::string& original) {
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out += value != nullptr ? std::string(value) : original;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      const size_t end = text.find('%', i + 1);
      if (end != std::string::npos && end > i + 1) {
        append_var(text.substr(i + 1, end - i - 1), text.substr(i, end - i + 1));
        i = end + 1;
        continue;
      }
    } else if (c == '$' && i + 1 < text.size()) {
      if (text[i + 1] == '{') {
        const size_t end = text.find('}', i + 2);
        if (end != std::string::npos) {
          append_var(text.substr(i + 2, end - i - 2), text.substr(i, end - i + 1));
          i = end + 1;
          continue;
        }
      } else {
        size_t end = i + 1;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
          ++end;
        }
        if (end > i + 1) {
          append_var(text.substr(i + 1, end - i - 1), text.substr(i, end - i));
          i = end;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace tessan::platform
