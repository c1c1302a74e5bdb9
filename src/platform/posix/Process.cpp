/*
 * Starts a child program with its standard output captured through a pipe, hands that output out
 * line by line under a deadline, and stops the child with SIGTERM and, after a grace period,
 * SIGKILL. Impl holds the child's pid, the pipe's read end, bytes read but not yet returned as a
 * line, an end-of-stream flag and the last exit status. Start must succeed before ReadLine or
 * Running mean anything. The destructor calls Stop, so a started child is reaped when the object
 * goes. Thin wrappers over the environment, immediate exit and CPU time follow.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace tessan::platform {

struct ChildProcess::Impl {
  pid_t pid = -1;
  int out = -1;
  std::string buffered;
  bool ended = false;
  int status = -1;
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
  Stop(2000);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // The argument array is built before fork so the child has only exec left to do.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Taken before fork so the child can tell whether the process that started it has already gone.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child only calls that are safe after fork, up to exec. The
    // child dies with the process that started it: a test that crashes must
    // not leave a printer behind holding its output open.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the death signal would never come, so the child
    // ends itself with 127.
    if (getppid() != parent) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  // Closing the write end here lets read() see end-of-file once the child exits. This also runs
  // when fork fails.
  close(pipeFds[1]);
  if (pid < 0) {
    const int rc = errno;
    close(pipeFds[0]);
    impl_->pid = -1;
    error_ = program + ": " + std::strerror(rc);
    return false;
  }
  impl_->pid = pid;
  impl_->out = pipeFds[0];
  // Keeps later children of this process from inheriting the read end.
  fcntl(impl_->out, F_SETFD, FD_CLOEXEC);
  return true;
}

// Returns one line without its newline or a trailing carriage return. For example, buffered
// "ok\r\nnext" gives "ok" and keeps "next". Returns false when no whole line is in hand and the
// stream has ended or the deadline has passed. A last line with no newline is never returned.
bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const size_t eol = impl_->buffered.find('\n');
    if (eol != std::string::npos) {
      line = impl_->buffered.substr(0, eol);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      impl_->buffered.erase(0, eol + 1);
      return true;
    }
    if (impl_->out < 0 || impl_->ended) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{impl_->out, POLLIN, 0};
    // A timeout or an interrupted poll loops back, so the time left is computed again and the
    // deadline check ends the wait.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(impl_->out, buf, sizeof buf);
    // End-of-file or an error marks the stream ended. The loop then runs once more to hand out any
    // whole line still buffered.
    if (n <= 0) {
      impl_->ended = true;
      continue;
    }
    impl_->buffered.append(buf, static_cast<size_t>(n));
  }
}

bool ChildProcess::Running() const {
  if (impl_->pid <= 0) return false;
  int status = 0;
  return waitpid(impl_->pid, &status, WNOHANG) == 0;
}

// After SIGTERM, the child is checked every 10 ms until the timeout, then killed and waited for. A
// later call finds no pid and returns the status kept from before.
int ChildProcess::Stop(int timeoutMs) {
  if (impl_->pid > 0) {
    kill(impl_->pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(impl_->pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
      kill(impl_->pid, SIGKILL);
      waitpid(impl_->pid, &status, 0);
    }
    // A child that ended by a signal, including the SIGKILL above, reports -1.
    impl_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    impl_->pid = -1;
  }
  if (impl_->out >= 0) close(impl_->out);
  impl_->out = -1;
  return impl_->status;
}

void SetEnv(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) {
  unsetenv(name.c_str());
}

std::string GetEnv(const std::string& name) {
  const char* v = getenv(name.c_str());
  return v != nullptr ? v : "";
}

void EndProcessNow(int code) {
  _exit(code);
}

int64_t ProcessCpuMicroseconds() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto micros = [](const timeval& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000 + static_cast<int64_t>(t.tv_usec);
  };
  // For example, 1.25 s user time plus 0.5 s system time gives 1750000. A failing getrusage gives
  // 0.
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

}  // namespace tessan::platform
