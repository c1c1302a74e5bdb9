/*
 * Opens the driver library and resolves its fifteen UFR exports by name into a DriverExports
 * table. Loading fails when the library cannot be opened or when any export is missing.
 */
#include "loader/DriverLoader.h"

#include <cstring>

namespace tessan::host {
namespace {

// Stores a resolved address into a typed export pointer.
template <typename Fn>
void Assign(Fn& slot, void* address) {
  static_assert(sizeof(Fn) == sizeof(void*), "export pointers are plain addresses");
  // The data address is copied bytewise into the function pointer instead of being cast; the
  // static_assert lets this compile only when both have the same size.
  std::memcpy(&slot, &address, sizeof slot);
}

}  // namespace

const char* DriverFileName() {
  return TESSAN_DRIVER_FILE;
}

bool Driver::Load(const std::string& path, std::string& error) {
  path_ = path;
  if (!library_.Open(path)) {
    error = "cannot load the driver " + path + ": " + library_.Error();
    return false;
  }
  struct Entry {
    const char* name;
    void (*store)(DriverExports&, void*);
  };
// Literal pasting gives each entry its name: TESSAN_EXPORT(Init) looks up "UFRInit" and stores the
// address into exports_.Init.
#define TESSAN_EXPORT(field)                                            \
  {                                                                     \
    "UFR" #field, [](DriverExports& e, void* a) { Assign(e.field, a); } \
  }
  static const Entry kEntries[] = {
      TESSAN_EXPORT(Init),
      TESSAN_EXPORT(InitXML),
      TESSAN_EXPORT(Done),
      TESSAN_EXPORT(GetStatus),
      TESSAN_EXPORT(FiscalDocument),
      TESSAN_EXPORT(UnfiscalPrint),
      TESSAN_EXPORT(CustomerDisplay),
      TESSAN_EXPORT(Program),
      TESSAN_EXPORT(OpenDrawer),
      TESSAN_EXPORT(GetZReportData),
      TESSAN_EXPORT(MenuOperation),
      TESSAN_EXPORT(GetOptions),
      TESSAN_EXPORT(GetLastLogicError),
      TESSAN_EXPORT(MaxProtocolSupported),
      TESSAN_EXPORT(Started),
  };
#undef TESSAN_EXPORT
  std::string missing;
  // Every export is tried before failing, so a single error names all the missing ones, e.g.
  // "UFRDone, UFRStarted"; the exports that were found are still stored.
  for (const Entry& entry : kEntries) {
    void* address = library_.Symbol(entry.name);
    if (address == nullptr) {
      missing += missing.empty() ? "" : ", ";
      missing += entry.name;
      continue;
    }
    entry.store(exports_, address);
  }
  if (!missing.empty()) {
    error = "the driver " + path + " lacks the exports " + missing;
    return false;
  }
  return true;
}

}  // namespace tessan::host
