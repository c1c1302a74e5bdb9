// Starting a helper program (the virtual printer in tests and the demo) and
// reading the lines it prints; setting environment variables of this process.
// POSIX only: on Windows Start() fails and says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessan::platform {

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();  // stops the program if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs program with its arguments; its standard output is read through
  // ReadLine, its standard error goes to ours.
  bool Start(const std::string& program, const std::vector<std::string>& arguments);
  // The next line of its output without the line end; false when none comes
  // within timeoutMs or the output has ended.
  bool ReadLine(std::string& line, int timeoutMs);
  // Asks it to stop (SIGTERM), waits up to timeoutMs, then kills it.
  // Returns its exit status, or -1.
  int Stop(int timeoutMs = 5000);
  bool Running() const;
  const std::string& Error() const { return error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);
std::string GetEnv(const std::string& name);

// Ends this process at once with the code, running no exit code of any
// library: for a watchdog that has found the process stuck.
[[noreturn]] void EndProcessNow(int code);

// The processor time this process has used so far, user and system, in
// microseconds (benchmarks).
int64_t ProcessCpuMicroseconds();

}  // namespace tessan::platform
