/*
 * Reads an RT_RCDATA resource and the version information from a module file on disk.
 * ReadRcDataResource maps the file as a data file through DataFileModule, whose destructor frees
 * the mapping on every return path. It then finds, loads and locks the named resource and copies
 * its bytes out. ReadModuleVersionInfo reads the whole version block, takes the fixed file
 * version, then reads the FileDescription string of the first translation. Both functions clear
 * error on success and put the failed step in it otherwise.
 */
#include "platform/ResourceReader.h"

#include <vector>

#include "base/Text.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

namespace {

// Frees the data-file mapping however the read ends.
class DataFileModule {
 public:
  explicit DataFileModule(const std::string& path)
      : module_(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataFileModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DataFileModule(const DataFileModule&) = delete;
  DataFileModule& operator=(const DataFileModule&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

}  // namespace

bool ModuleResourcesSupported() {
  return true;
}

bool ReadRcDataResource(const std::string& path, const std::string& name, std::string& data,
                        std::string& error) {
  // Cleared first, so a failure never leaves an earlier resource's bytes in data.
  data.clear();
  DataFileModule module(path);
  if (module.Get() == nullptr) {
    error = Format("LoadLibraryExA(%s) failed: %lu", path.c_str(), GetLastError());
    return false;
  }
  HRSRC info = FindResourceA(module.Get(), name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (info == nullptr) {
    error = Format("FindResourceA(%s) failed: %lu", name.c_str(), GetLastError());
    return false;
  }
  const DWORD size = SizeofResource(module.Get(), info);
  HGLOBAL loaded = LoadResource(module.Get(), info);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    error = Format("LoadResource(%s) failed: %lu", name.c_str(), GetLastError());
    return false;
  }
  // The bytes are copied while module still holds the mapping; once module's destructor frees it,
  // bytes would dangle.
  data.assign(static_cast<const char*>(bytes), size);
  error.clear();
  return true;
}

bool ReadModuleVersionInfo(const std::string& path, ModuleVersionInfo& info, std::string& error) {
  // Reset first, but a failure after the fixed info still returns with FileVersion filled in.
  info = ModuleVersionInfo{};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) {
    error = Format("GetFileVersionInfoSizeA(%s) failed: %lu", path.c_str(), GetLastError());
    return false;
  }
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
    error = Format("GetFileVersionInfoA(%s) failed: %lu", path.c_str(), GetLastError());
    return false;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len) ||
      fixed == nullptr || len < sizeof(VS_FIXEDFILEINFO)) {
    error = "the version information has no fixed file info";
    return false;
  }
  // Each 32-bit word holds two parts, high word first. For example, MS 0x00020005 with LS
  // 0x00010000 reads as 2.5.1.0.
  info.FileVersion = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                      HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &len) ||
      translations == nullptr || len < sizeof(Translation)) {
    error = "the version information has no translation table";
    return false;
  }
  // The key is the language and code page as eight hex digits. For example, 0x0409 with 0x04B0
  // gives \StringFileInfo\040904b0\FileDescription.
  const std::string key = Format("\\StringFileInfo\\%04x%04x\\FileDescription",
                                 translations[0].language, translations[0].codePage);
  char* text = nullptr;
  if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &len) ||
      text == nullptr) {
    error = "the version information has no FileDescription";
    return false;
  }
  // The length counts the terminating zero where there is one.
  std::string description(text, len);
  // Every trailing zero is stripped. For example, "abc\0" with len 4 becomes "abc".
  while (!description.empty() && description.back() == '\0')
    description.pop_back();
  info.FileDescription = description;
  error.clear();
  return true;
}

}  // namespace tessan::platform
