#include "platform/Files.h"

namespace tessan::platform {

std::filesystem::path FsPath(const std::string& utf8) {
  // A path made from char8_t text is read as UTF-8 on every system; one made
  // from char text would be read in the ANSI code page on Windows.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace tessan::platform
