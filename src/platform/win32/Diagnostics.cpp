/*
 * Windows diagnostics: text to an attached debugger, error entries in the Event Log, a
 * system-modal error box, raw stack capture, and expansion of environment variables in UTF-8 text.
 */
#include "platform/Diagnostics.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/Files.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

void DebugOutput(const std::string& text) {
  OutputDebugStringA(text.c_str());
}

void ReportErrorEvent(const std::string& source, const std::string& text) {
  // One registration per source name for the life of the process.
  static std::mutex lock;
  static std::map<std::string, HANDLE> sources;
  std::lock_guard<std::mutex> guard(lock);
  // For a new source name, operator[] inserts a null handle. A failed registration stays null, so
  // it is tried again on the next report.
  HANDLE& handle = sources[source];
  if (handle == nullptr) handle = RegisterEventSourceA(nullptr, source.c_str());
  if (handle == nullptr) return;
  const char* strings[1] = {text.c_str()};
  // Logs an error-type entry with category 1, event id 1 and the text as its single string.
  ReportEventA(handle, EVENTLOG_ERROR_TYPE, 1, 1, nullptr, 1, 0, strings, nullptr);
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

std::vector<void*> CaptureStack(int skip, int maxFrames) {
  std::vector<void*> frames(static_cast<size_t>(maxFrames));
  // skip + 1 leaves out this function's own frame. The vector is then shrunk to the frames
  // actually captured.
  const USHORT n = RtlCaptureStackBackTrace(static_cast<DWORD>(skip) + 1,
                                            static_cast<DWORD>(maxFrames), frames.data(), nullptr);
  frames.resize(n);
  return frames;
}

std::string ExpandEnvironment(const std::string& text) {
  // Wide characters in and out: the text is UTF-8 and may name a folder
  // outside the ANSI code page.
  const std::wstring wide = FsPath(text).native();
  std::vector<wchar_t> buf(32768);
  const DWORD n =
      ExpandEnvironmentStringsW(wide.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  // n includes the terminating null. If expansion fails (0) or needs more room than the buffer,
  // the original text is returned unchanged.
  if (n == 0 || n > buf.size()) return text;
  return Utf8Path(std::filesystem::path(std::wstring(buf.data())));
}

}  // namespace tessan::platform
