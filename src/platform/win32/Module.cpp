#include "platform/Module.h"

#include <filesystem>
#include <vector>

#include "base/Text.h"
#include "platform/Files.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {
namespace {

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&OwnModule), &module);
  return module;
}

// The module's path in UTF-8, whatever the system's ANSI code page.
std::string PathOf(HMODULE module) {
  std::vector<wchar_t> buf(32768);
  const DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
  return Utf8Path(std::filesystem::path(std::wstring(buf.data(), n)));
}

// The version block of the module file, read with the documented API so
// that what the driver reports is what Explorer shows.
std::vector<char> VersionBlock() {
  const std::string path = ModulePath();
  DWORD ignored = 0;
  const std::filesystem::path file = FsPath(path);
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
  return block;
}

}  // namespace

std::string SystemModulePath() {
  return PathOf(OwnModule());
}

std::optional<std::array<uint16_t, 4>> ModuleFileVersion() {
  std::vector<char> block = VersionBlock();
  if (block.empty()) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &len) ||
      info == nullptr || len < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  return std::array<uint16_t, 4>{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                                 HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

std::optional<std::string> ModuleFileDescription() {
  std::vector<char> block = VersionBlock();
  if (block.empty()) return std::nullopt;
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &len) ||
      len < sizeof(Translation)) {
    return std::nullopt;
  }
  const std::string key = Format("\\StringFileInfo\\%04x%04x\\FileDescription",
                                 translations[0].language, translations[0].codePage);
  char* text = nullptr;
  if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &len) ||
      text == nullptr || len == 0) {
    return std::nullopt;
  }
  return std::string(text);
}

void* ModuleHandle() {
  return OwnModule();
}

bool DescribeAddress(const void* address, uintptr_t& offset, std::string& modulePath) {
  HMODULE module = nullptr;
  if (address == nullptr ||
      !GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &module) ||
      module == nullptr) {
    return false;
  }
  offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module);
  modulePath = PathOf(module);
  return true;
}

}  // namespace tessan::platform

// The library's entry point: the C runtime calls it before it runs the
// library's static destructors, which close the devices still open when the
// host unloads the library without UFRDone.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) tessan::platform::SetModuleUnloading(true);
  return TRUE;
}
