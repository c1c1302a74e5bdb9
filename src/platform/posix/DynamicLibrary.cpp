/*
 * Loads a shared library with dlopen and looks up its symbols with dlsym; it holds one library at
 * a time.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace tessan::platform {

DynamicLibrary::~DynamicLibrary() {
  Close();
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  // RTLD_NOW resolves every symbol at load time, so a missing one makes Open fail here rather than
  // at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* e = dlerror();
    error_ = e != nullptr ? e : "dlopen failed";
    return false;
  }
  error_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ != nullptr && name != nullptr ? dlsym(handle_, name) : nullptr;
}

void* DynamicLibrary::SymbolByOrdinal(unsigned /*ordinal*/) const {
  return nullptr;
}

}  // namespace tessan::platform
