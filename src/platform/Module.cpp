#include "platform/Module.h"

#include <atomic>
#include <mutex>

namespace tessan::platform {

namespace {

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}
std::string& OverridePath() {
  static std::string path;
  return path;
}

std::atomic<bool> g_unloading{false};

size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

}  // namespace

std::string ModulePath() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!OverridePath().empty()) return OverridePath();
  }
  // The module stays where it was loaded from: asked once, not at every
  // document that looks for a file beside it. Never destroyed, so that the
  // last log lines written while the module unloads still find it.
  static const auto* const path = new std::string(SystemModulePath());
  return *path;
}

void SetModulePathForTesting(const std::string& path) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  OverridePath() = path;
}

bool ModuleUnloading() {
  return g_unloading.load();
}

void SetModuleUnloading(bool unloading) {
  g_unloading = unloading;
}

std::string ModuleDir() {
  const std::string path = ModulePath();
  const size_t slash = LastSeparator(path);
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ModuleFileName() {
  const std::string path = ModulePath();
  const size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModuleBaseName() {
  std::string name = ModuleFileName();
  // A shared object carries the "lib" prefix and may carry a version after
  // its ".so"; the driver's files are named the same on both systems
  // (Tessan_1_….log beside libTessan.so too). Any other name loses only its
  // last extension, so the dots of a name such as Tessan.v2.dll stay.
  size_t so = name.find(".so");
  while (so != std::string::npos && so + 3 < name.size() && name[so + 3] != '.')
    so = name.find(".so", so + 1);
  if (so != std::string::npos && so > 0) {
    name.resize(so);
    if (name.size() > 3 && name.compare(0, 3, "lib") == 0) name.erase(0, 3);
    return name;
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace tessan::platform
