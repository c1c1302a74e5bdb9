// Shared test helpers: a virtual clock for the driver's long waits and a
// temporary folder that cleans up after itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/DateTime.h"
#include "platform/Clock.h"

namespace tessan::test {

// Time that moves only when the code under test sleeps or the test advances
// it, so a 45-second timeout takes no real time.
class VirtualClock final : public platform::Clock {
 public:
  explicit VirtualClock(TDateTime start = 46361.5 /* 2026-12-05 12:00 */) : now_(start) {}
  TDateTime Now() override;
  int64_t MonotonicMs() override;
  void SleepMs(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms);
  void Set(TDateTime value);
  int64_t SleptMs() const { return slept_.load(); }

 private:
  mutable std::mutex lock_;
  TDateTime now_;
  int64_t monotonic_ = 0;
  std::atomic<int64_t> slept_{0};
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder's path with a trailing separator.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string DataFile(const std::string& relative);  // tests/data/<relative>

}  // namespace tessan::test
