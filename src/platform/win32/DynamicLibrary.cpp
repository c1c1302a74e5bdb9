/*
 * Loads a DLL and looks up its exports by name or by ordinal. The module handle is held until
 * Close or destruction, and Open first releases any library already held. error_ keeps the last
 * Open failure's text with the GetLastError code, and is cleared on success.
 */
#include "platform/DynamicLibrary.h"

#include "base/Text.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

DynamicLibrary::~DynamicLibrary() {
  Close();
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  handle_ = LoadLibraryA(path.c_str());
  if (handle_ == nullptr) {
    error_ = Format("LoadLibraryA(%s) failed: %lu", path.c_str(), GetLastError());
    return false;
  }
  error_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  // Without a loaded library or a name, the lookup returns nullptr.
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* DynamicLibrary::SymbolByOrdinal(unsigned ordinal) const {
  if (handle_ == nullptr) return nullptr;
  // MAKEINTRESOURCEA passes the ordinal in the name pointer, which GetProcAddress reads as an
  // ordinal lookup.
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

}  // namespace tessan::platform
