// Writes a ZIP archive that holds one file, deflated (zlib), the way the log
// archives its old files.
#pragma once

#include <string>

#include "fpCommon/base/DateTime.h"

namespace tessan {

// Packs sourcePath into a new archive at zipPath under the name storedName
// (no folder), with the given modification time and deflate level. Returns
// false with an error text when anything fails; a partial archive is removed.
bool ZipSingleFile(const std::string& zipPath, const std::string& sourcePath,
                   const std::string& storedName, TDateTime modified, int level,
                   std::string& error);

}  // namespace tessan
