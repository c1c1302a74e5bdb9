// Identity of the driver module (the DLL or shared object that holds this
// code): its path, the names derived from it, and its version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tessan::platform {

// Full path of the module that contains the driver code.
std::string ModulePath();
// Folder of the module, with a trailing separator.
std::string ModuleDir();
// File name of the module without folder (Tessan.dll, libTessan.so).
std::string ModuleFileName();
// The name from which the driver's own files are named: the file name
// without folder and extension and, on POSIX, without the "lib" prefix, so
// that it reads the same on both systems (Tessan).
std::string ModuleBaseName();

// Four-part file version, when the module carries one.
std::optional<std::array<uint16_t, 4>> ModuleFileVersion();
// File description from the version information, when present.
std::optional<std::string> ModuleFileDescription();

// The module's instance handle as the host sees it (its load address).
void* ModuleHandle();

// Which module holds an address: offset from its base and its full path.
bool DescribeAddress(const void* address, uintptr_t& offset, std::string& modulePath);

// True once the system has begun to unload the module from the process
// (Windows: the library's process detach, with the loader lock held). No
// thread can start or end then, so nothing may wait for one.
bool ModuleUnloading();
// Marks the unloading; the module's entry point calls it (tests too).
void SetModuleUnloading(bool unloading);

// The path as the system reports it, without the override below.
std::string SystemModulePath();

// Tests run the driver code linked into their own executable; they may give
// it the identity of the real module.
void SetModulePathForTesting(const std::string& path);

}  // namespace tessan::platform
