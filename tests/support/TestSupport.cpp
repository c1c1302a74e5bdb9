/*
 * Implements the virtual clock, the temporary folder and small file helpers. VirtualClock keeps
 * wall time in days and a monotonic count in milliseconds under one mutex, and Advance moves both
 * together; SleepMs also calls Advance. TempDir makes a uniquely named folder on construction and
 * deletes it with its contents on destruction.
 */
#include "support/TestSupport.h"

#include "platform/Process.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Process.h"

namespace fs = std::filesystem;

namespace tessan::test {

TDateTime VirtualClock::Now() {
  std::lock_guard<std::mutex> guard(lock_);
  return now_;
}

int64_t VirtualClock::MonotonicMs() {
  std::lock_guard<std::mutex> guard(lock_);
  return monotonic_;
}

void VirtualClock::Advance(int64_t ms) {
  if (ms <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  // TDateTime counts days, so milliseconds are divided by kMsPerDay; a whole day's worth of
  // milliseconds adds exactly 1.0.
  now_ += static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  monotonic_ += ms;
  slept_ += ms;
}

// Only the wall time moves; the monotonic and slept counts stay as they were.
void VirtualClock::Set(TDateTime value) {
  std::lock_guard<std::mutex> guard(lock_);
  now_ = value;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // TESSAN_TEST_TMP names another base: a folder in memory, for tests that
  // sync files to the disk as the driver does (under wine, whose temporary
  // folder lies in its prefix on the disk, Z:\dev\shm).
  const std::string other = platform::GetEnv("TESSAN_TEST_TMP");
  const fs::path base = other.empty() ? fs::temp_directory_path() : fs::path(other);
  // The random number and the process-wide counter make name clashes rare. create_directory fails
  // on an existing folder, so each clash just tries another name, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / ("tessan-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string() + "/";
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string DataFile(const std::string& relative) {
  return std::string(TESSAN_TEST_DATA_DIR) + "/" + relative;
}

}  // namespace tessan::test
