/*
 * Writes crash reports. StackDump and StackDumpAt build a head line: StackDump adds the message of
 * the exception being handled, and StackDumpAt adds the module line of a fault address. Dump then
 * adds a stack walk and appends the whole text to the .stk file beside the module, under one
 * static mutex. Once that file reaches kStackDumpRollSize bytes it is rolled over to .tx1 first.
 * Any failure while writing falls back to ReportFailure, which sends one stamped line to the
 * debugger output and the error event log. The caller receives the report text whether or not the
 * file write succeeded.
 */
#include "fpCommon/diag/CrashReport.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "base/DateTime.h"
#include "base/Text.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "platform/Module.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

// Every report line ends in CR LF; the file is opened in binary mode, so these bytes reach the
// file unchanged.
constexpr const char* kReportLineEnd = "\r\n";

// Serialises roll-over and appending, so reports from several threads land in the file as whole
// blocks.
std::mutex& DumpLock() {
  static std::mutex lock;
  return lock;
}

struct ActiveException {
  bool present = false;
  std::string className;
  std::string message;
};

// The exception being handled on this thread, if any.
ActiveException CurrentException() {
  ActiveException active;
  const std::exception_ptr ep = std::current_exception();
  // Outside a catch block there is no exception, so present stays false and both texts stay empty.
  if (!ep) return active;
  active.present = true;
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    // typeid gives the dynamic type's name; its spelling is compiler-specific and may be mangled.
    active.className = typeid(e).name();
    active.message = e.what();
  } catch (...) {
    active.className = "unknown";
    active.message = "non-standard exception";
  }
  return active;
}

std::string ModuleLine(void* address) {
  uintptr_t offset = 0;
  std::string path;
  // Empty when the address lies in no known module; StackWalk stops on that, and Dump leaves the
  // line out. Otherwise the line is the hex offset, a dot, then the module path.
  if (!platform::DescribeAddress(address, offset, path)) return {};
  return HexU(offset, 8) + "." + path;
}

std::string StackWalk() {
  std::string out = "-------------------Start STACK------------------";
  out += kReportLineEnd;
  // Skip this function, Dump and its public caller.
  for (void* frame : platform::CaptureStack(3)) {
    const std::string line = ModuleLine(frame);
    if (line.empty()) break;  // an address outside every module ends the walk
    out += line;
    out += kReportLineEnd;
  }
  out += "-------------------END STACK------------------";
  out += kReportLineEnd;
  return out;
}

// Builds the report, hands it back and appends it to the dump file.
std::string Dump(const std::string& head, const void* faultAddress, platform::Clock& clock);

}  // namespace

std::string StackDumpFileName() {
  return platform::ModuleDir() + platform::ModuleBaseName() + ".stk";
}

std::string StackDumpOldFileName() {
  return platform::ModuleDir() + platform::ModuleBaseName() + ".tx1";
}

std::string StackDump(const std::string& text, platform::Clock& clock) {
  const ActiveException active = CurrentException();
  // An empty text gets the default head. Inside a catch block the message is appended, e.g.
  // "Initialization exception: <what()>".
  std::string head = text.empty() ? std::string("Unprocessed exception") : text;
  if (active.present) head += ": " + active.message;
  return Dump(head, nullptr, clock);
}

std::string StackDumpAt(const std::string& text, const void* faultAddress, platform::Clock& clock) {
  // Unlike StackDump, no exception message is added; the fault address gives the location instead.
  return Dump(text.empty() ? std::string("Unprocessed exception") : text, faultAddress, clock);
}

namespace {

std::string Dump(const std::string& head, const void* faultAddress, platform::Clock& clock) {
  // The text is built before the lock is taken, so only the file work is serialised.
  std::string description = head + kReportLineEnd;
  if (faultAddress != nullptr) {
    // Where it happened first: the module line of the faulting address.
    const std::string line = ModuleLine(const_cast<void*>(faultAddress));
    if (!line.empty()) description += line + kReportLineEnd;
  }
  description += StackWalk();

  std::lock_guard<std::mutex> guard(DumpLock());
  try {
    const std::string file = StackDumpFileName();
    std::error_code ec;
    // A missing file sets ec and skips the roll-over; opening with "ab" then creates the file.
    const auto size = fs::file_size(platform::FsPath(file), ec);
    if (!ec && size >= static_cast<uintmax_t>(kStackDumpRollSize)) {
      const std::string old = StackDumpOldFileName();
      // The old file is removed first so the rename has no target to collide with. The removal's
      // error is overwritten, since a missing .tx1 is normal; only the rename's error counts.
      fs::remove(platform::FsPath(old), ec);
      fs::rename(platform::FsPath(file), platform::FsPath(old), ec);
      if (ec) throw std::runtime_error("cannot rename " + file + ": " + ec.message());
    }
    std::FILE* f = platform::OpenFile(file, "ab");
    if (f == nullptr) throw std::runtime_error("cannot open " + file);
    const bool written =
        std::fwrite(description.data(), 1, description.size(), f) == description.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) throw std::runtime_error("cannot write " + file);
  } catch (const std::exception& e) {
    // Write failures never escape Dump: they become one last-resort line, and the caller still
    // gets the report.
    ReportFailure(head + " (" + e.what() + ")", clock);
  }
  return description;
}

}  // namespace

void ReportFailure(const std::string& text, platform::Clock& clock) {
  const ActiveException active = CurrentException();
  const std::string source = platform::ModuleFileName();
  const std::string time = FormatDateTime("dd.mm.yy hh:nn:ss.zzz", clock.Now());
  // With an active exception the line carries its class name and message after EXC; without one,
  // only the bare EXC marker appears.
  const std::string line =
      active.present
          ? Format("StackDump [%s] [%s] [EXC:%s:%s] %s", source.c_str(), time.c_str(),
                   active.className.c_str(), active.message.c_str(), text.c_str())
          : Format("StackDump [%s] [%s] [EXC] %s", source.c_str(), time.c_str(), text.c_str());
  platform::DebugOutput(line);
  platform::ReportErrorEvent(source, line);
}

}  // namespace tessan
