/*
 * Reports facts about the module holding this code: its canonical path, its load base, its
 * compiled-in version and description, and which module a given address lies in, with its offset
 * there. Each lookup asks dladdr about an address. When dladdr gives a name with no slash, the
 * process's own executable link is resolved instead. Paths pass through realpath where it
 * succeeds.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#ifndef TESSAN_FILE_DESCRIPTION
#define TESSAN_FILE_DESCRIPTION "Universal driver for Shtrih fiscal printer 54-FZ"
#endif

namespace tessan::platform {
namespace {

// realpath resolves symbolic links and relative parts. When it fails, the path comes back as
// given, so callers always get a string.
std::string Canonical(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) != nullptr) return resolved;
  return path;
}

}  // namespace

std::string SystemModulePath() {
  Dl_info info{};
  // A name with no slash is not a usable path, so the fallback below resolves the executable's own
  // link.
  if (dladdr(reinterpret_cast<void*>(&SystemModulePath), &info) != 0 && info.dli_fname != nullptr &&
      std::string(info.dli_fname).find('/') != std::string::npos) {
    return Canonical(info.dli_fname);
  }
  return Canonical("/proc/self/exe");
}

std::optional<std::array<uint16_t, 4>> ModuleFileVersion() {
#if defined(TESSAN_VERSION_MAJOR)
  return std::array<uint16_t, 4>{TESSAN_VERSION_MAJOR, TESSAN_VERSION_MINOR, TESSAN_VERSION_BUILD,
                                 TESSAN_VERSION_REVISION};
#else
  // A build that defines no major version number reports no version at all.
  return std::nullopt;
#endif
}

std::optional<std::string> ModuleFileDescription() {
  return std::string(TESSAN_FILE_DESCRIPTION);
}

void* ModuleHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleHandle), &info) != 0) return info.dli_fbase;
  return nullptr;
}

bool DescribeAddress(const void* address, uintptr_t& offset, std::string& modulePath) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return false;
  // For example, an address 0x7f001234 in a module based at 0x7f000000 gives an offset of 0x1234.
  offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
  modulePath = info.dli_fname != nullptr ? Canonical(info.dli_fname) : std::string();
  if (modulePath.find('/') == std::string::npos) modulePath = Canonical("/proc/self/exe");
  return true;
}

}  // namespace tessan::platform
