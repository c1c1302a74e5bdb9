// Writes a ZIP archive that holds one file, deflated (zlib), the way the log
// archives its old files: at once, or a slice at a time so that the log's
// writer can write out lines between the slices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace tessan {

// Packs sourcePath into a new archive at zipPath under the name storedName
// (no folder), with the given modification time and deflate level, step
// by step. A job that fails or is dropped unfinished removes its partial
// archive.
class TZipFileJob {
 public:
  TZipFileJob(std::string zipPath, std::string sourcePath, std::string storedName,
              TDateTime modified, int level);
  ~TZipFileJob();
  TZipFileJob(const TZipFileJob&) = delete;
  TZipFileJob& operator=(const TZipFileJob&) = delete;

  // Packs up to about budget more bytes of the source, and completes the
  // archive after the last. Returns true once the job has ended, packed or
  // failed.
  bool Step(size_t budget);
  bool Done() const { return state_ != State::kPacking; }
  bool Packed() const { return state_ == State::kPacked; }
  const std::string& Error() const { return error_; }

 private:
  enum class State { kPacking, kPacked, kFailed };
  struct FileCloser {
    void operator()(std::FILE* f) const {
      if (f != nullptr) std::fclose(f);
    }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  // The steps of the job; each but Fail and Finish returns false when a
  // write failed.
  bool WriteLocalHeader();
  // Deflates the n bytes read into inBuf_, the source's last with `last`,
  // and writes out what deflate gives.
  bool Deflate(size_t n, bool last);
  bool WriteCentralDirectory();
  bool PatchLocalHeader();
  bool Fail(const std::string& why);
  bool Finish();

  const std::string zipPath_;
  const std::string sourcePath_;
  const std::string storedName_;
  File in_;
  File out_;
  struct Deflater;
  std::unique_ptr<Deflater> deflater_;
  unsigned dosDate_ = 0;
  unsigned dosTime_ = 0;
  unsigned long crc_ = 0;
  unsigned long long rawSize_ = 0;
  unsigned long long packedSize_ = 0;
  std::vector<unsigned char> inBuf_;
  std::vector<unsigned char> outBuf_;
  State state_ = State::kPacking;
  std::string error_;
};

// The whole job at once. Returns false with an error text when anything
// fails; a partial archive is removed.
bool ZipSingleFile(const std::string& zipPath, const std::string& sourcePath,
                   const std::string& storedName, TDateTime modified, int level,
                   std::string& error);

}  // namespace tessan
