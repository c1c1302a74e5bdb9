/*
 * Child processes are stubs on this platform that always report failure. Environment variables,
 * immediate exit and CPU time map onto Win32 and C runtime calls. SetEnv and UnsetEnv change both
 * the process environment block and the C runtime's own copy, so GetEnvironmentVariableA and
 * getenv agree afterwards.
 */
#include "platform/Process.h"

#include <cstdlib>
#include <vector>

#include "platform/win32/windows_include.h"

namespace tessan::platform {

// The Win32 tests run under wine with the virtual printer started outside
// them, so starting programs is not needed here.
struct ChildProcess::Impl {};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}
ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::string&, const std::vector<std::string>&) {
  // Start leaves its reason in error_. Every other member answers as if no child were running.
  error_ = "starting programs is not supported on this platform";
  return false;
}
bool ChildProcess::ReadLine(std::string&, int) {
  return false;
}
int ChildProcess::Stop(int) {
  return -1;
}
bool ChildProcess::Running() const {
  return false;
}

void SetEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnv(const std::string& name) {
  SetEnvironmentVariableA(name.c_str(), nullptr);
  // For _putenv_s, an empty value removes the variable from the C runtime's copy.
  _putenv_s(name.c_str(), "");
}

std::string GetEnv(const std::string& name) {
  char buf[4096];
  const DWORD n = GetEnvironmentVariableA(name.c_str(), buf, sizeof buf);
  // If the value does not fit, GetEnvironmentVariableA returns the size it needs, so n >= 4096
  // gives an empty string. An unset or empty variable (n == 0) also gives an empty string.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

void EndProcessNow(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  // The loop keeps control from leaving the function, should TerminateProcess ever return.
  for (;;) {
  }
}

int64_t ProcessCpuMicroseconds() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto micros = [](const FILETIME& t) {
    // FILETIME counts 100-nanosecond units, so the joined 64-bit value divided by 10 gives
    // microseconds. For example, 25,000,000 units becomes 2,500,000 µs, which is 2.5 s.
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) /
                                10);
  };
  return micros(kernel) + micros(user);
}

}  // namespace tessan::platform
