#include "platform/Files.h"

namespace tessan::platform {

std::filesystem::path FsPath(const std::string& utf8) {
  // A path made from char8_t text is read as UTF-8 on every system; one made
  // from char text would be read in the ANSI code page on Windows.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

bool ReadWholeFile(const std::string& utf8, std::string& content) {
  std::FILE* file = OpenFile(utf8, "rb");
  if (file == nullptr) return false;
  content.clear();
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    content.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

void RemoveFile(const std::string& utf8) {
  std::error_code ignored;
  std::filesystem::remove(FsPath(utf8), ignored);
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace tessan::platform
