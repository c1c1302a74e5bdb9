/*
 * Builds a one-file ZIP archive by hand around zlib's raw deflate. The constructor opens both
 * files and writes a local header whose CRC and sizes are still zero. Each Step reads a slice of
 * the source, updates CRC and sizes and appends the deflated bytes. At the source's end, Finish
 * writes the central directory and end record, then seeks back to fill in the local header. Fail
 * closes the files and deletes a partly written archive.
 */
#include "fpCommon/log/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Files.h"

namespace tessan {
namespace {

// Bytes read from the source and handed to deflate at a time.
constexpr size_t kBufferSize = size_t{64} * 1024;

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& out, unsigned long v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// A zero size counts as written without calling fwrite, so an empty stored name or a deflate call
// that produced nothing is not a failure.
bool WriteAll(std::FILE* f, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// MS-DOS date and time fields of the ZIP headers.
void DosDateTime(TDateTime value, unsigned& date, unsigned& time) {
  DateTimeParts p = DecodeDateTime(value);
  if (p.year < 1980) p = DateTimeParts{1980, 1, 1, 0, 0, 0, 0};
  date = static_cast<unsigned>(((p.year - 1980) << 9) | (p.month << 5) | p.day);
  // Years count from 1980 (earlier times were clamped above) and seconds are stored halved in five
  // bits: 13:45:31 packs hour 13, minute 45 and a second field of 15.
  time = static_cast<unsigned>((p.hour << 11) | (p.minute << 5) | (p.second / 2));
}

}  // namespace

struct TZipFileJob::Deflater {
  z_stream zs{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&zs);
  }
};

TZipFileJob::TZipFileJob(std::string zipPath, std::string sourcePath, std::string storedName,
                         TDateTime modified, int level)
    : zipPath_(std::move(zipPath)),
      sourcePath_(std::move(sourcePath)),
      storedName_(std::move(storedName)),
      deflater_(std::make_unique<Deflater>()),
      crc_(crc32(0L, Z_NULL, 0)) {
  // The source is opened before the archive is created, so a missing source leaves no empty
  // archive behind; Fail deletes the archive only when out_ was opened.
  in_.reset(platform::OpenFile(sourcePath_, "rb"));
  if (!in_) {
    Fail("cannot open " + sourcePath_);
    return;
  }
  out_.reset(platform::OpenFile(zipPath_, "wb"));
  if (!out_) {
    Fail("cannot create " + zipPath_);
    return;
  }
  DosDateTime(modified, dosDate_, dosTime_);
  if (!WriteLocalHeader()) {
    Fail("cannot write " + zipPath_);
    return;
  }
  // Negative window bits give raw deflate data without zlib's own header and checksum, which is
  // what a ZIP entry stores; the CRC is kept separately in Step.
  if (deflateInit2(&deflater_->zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail("deflateInit2 failed");
    return;
  }
  deflater_->open = true;
  inBuf_.resize(kBufferSize);
  outBuf_.resize(kBufferSize);
}

bool TZipFileJob::WriteLocalHeader() {
  // CRC and sizes are patched in once the data is written (PatchLocalHeader).
  std::vector<unsigned char> local;
  Put32(local, 0x04034b50);
  Put16(local, 20);  // version needed: deflate
  Put16(local, 0);   // flags
  Put16(local, 8);   // method: deflate
  Put16(local, dosTime_);
  Put16(local, dosDate_);
  Put32(local, 0);  // CRC-32
  Put32(local, 0);  // compressed size
  Put32(local, 0);  // uncompressed size
  Put16(local, static_cast<unsigned>(storedName_.size()));
  Put16(local, 0);  // extra field length
  return WriteAll(out_.get(), local.data(), local.size()) &&
         WriteAll(out_.get(), storedName_.data(), storedName_.size());
}

TZipFileJob::~TZipFileJob() {
  if (state_ == State::kPacking) Fail("dropped");
}

bool TZipFileJob::Fail(const std::string& why) {
  const bool created = out_ != nullptr;
  out_.reset();
  in_.reset();
  if (created) platform::RemoveFile(zipPath_);
  error_ = why;
  state_ = State::kFailed;
  return true;
}

bool TZipFileJob::Step(size_t budget) {
  if (state_ != State::kPacking) return true;
  // A budget of zero still reads at least one byte, so every call makes progress. With the 64 KiB
  // buffer, a budget of 100 KiB reads 64 KiB, then 36 KiB, and returns false.
  size_t left = std::max<size_t>(budget, 1);
  while (left > 0) {
    const size_t n = std::fread(inBuf_.data(), 1, std::min(left, inBuf_.size()), in_.get());
    if (std::ferror(in_.get())) return Fail("cannot compress " + sourcePath_);
    left -= std::min(left, std::max<size_t>(n, 1));
    crc_ = crc32(crc_, inBuf_.data(), static_cast<uInt>(n));
    rawSize_ += n;
    // End of file is only seen after a read came up short, so the last Deflate call may carry zero
    // bytes and only finish the stream.
    const bool last = std::feof(in_.get()) != 0;
    if (!Deflate(n, last)) return Fail("cannot compress " + sourcePath_);
    if (last) return Finish();
  }
  return false;
}

bool TZipFileJob::Deflate(size_t n, bool last) {
  z_stream& zs = deflater_->zs;
  const int flush = last ? Z_FINISH : Z_NO_FLUSH;
  zs.next_in = inBuf_.data();
  zs.avail_in = static_cast<uInt>(n);
  // A completely filled output buffer may mean deflate has more to give, so the loop repeats until
  // a call leaves room; with Z_FINISH this also drains the stream's end.
  do {
    zs.next_out = outBuf_.data();
    zs.avail_out = static_cast<uInt>(outBuf_.size());
    deflate(&zs, flush);
    const size_t produced = outBuf_.size() - zs.avail_out;
    packedSize_ += produced;
    if (!WriteAll(out_.get(), outBuf_.data(), produced)) return false;
  } while (zs.avail_out == 0);
  return true;
}

bool TZipFileJob::Finish() {
  deflateEnd(&deflater_->zs);
  deflater_->open = false;
  in_.reset();
  if (rawSize_ > 0xFFFFFFFFull || packedSize_ > 0xFFFFFFFFull) {
    return Fail("file too large for a ZIP archive: " + sourcePath_);
  }
  // The central directory goes at the end of the file first; only then does PatchLocalHeader seek
  // back to the start.
  if (!WriteCentralDirectory() || !PatchLocalHeader()) return Fail("cannot write " + zipPath_);
  // out_ is released so its deleter does not close the file twice; out_ is then null, so Fail
  // would not delete the archive, and this failure is handled here instead.
  if (std::fclose(out_.release()) != 0) {
    platform::RemoveFile(zipPath_);
    error_ = "cannot close " + zipPath_;
    state_ = State::kFailed;
    return true;
  }
  state_ = State::kPacked;
  return true;
}

bool TZipFileJob::WriteCentralDirectory() {
  const long centralOffset = std::ftell(out_.get());
  std::vector<unsigned char> central;
  Put32(central, 0x02014b50);
  Put16(central, 20);  // version made by
  Put16(central, 20);  // version needed
  Put16(central, 0);
  Put16(central, 8);
  Put16(central, dosTime_);
  Put16(central, dosDate_);
  Put32(central, crc_);
  Put32(central, static_cast<unsigned long>(packedSize_));
  Put32(central, static_cast<unsigned long>(rawSize_));
  Put16(central, static_cast<unsigned>(storedName_.size()));
  Put16(central, 0);  // extra
  Put16(central, 0);  // comment
  Put16(central, 0);  // disk number
  Put16(central, 0);  // internal attributes
  Put32(central, 0);  // external attributes
  Put32(central, 0);  // offset of the local header
  central.insert(central.end(), storedName_.begin(), storedName_.end());
  std::vector<unsigned char> end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, 1);
  Put16(end, 1);
  Put32(end, static_cast<unsigned long>(central.size()));
  Put32(end, static_cast<unsigned long>(centralOffset));
  Put16(end, 0);
  return WriteAll(out_.get(), central.data(), central.size()) &&
         WriteAll(out_.get(), end.data(), end.size());
}

bool TZipFileJob::PatchLocalHeader() {
  // The 14 bytes are the 4-byte signature and five 2-byte fields (version, flags, method, time,
  // date); CRC and both sizes follow in the same order as in the central directory.
  std::vector<unsigned char> sizes;
  Put32(sizes, crc_);
  Put32(sizes, static_cast<unsigned long>(packedSize_));
  Put32(sizes, static_cast<unsigned long>(rawSize_));
  // CRC-32 and both sizes follow the first 14 bytes of the local header.
  return std::fseek(out_.get(), 14, SEEK_SET) == 0 &&
         WriteAll(out_.get(), sizes.data(), sizes.size());
}

bool ZipSingleFile(const std::string& zipPath, const std::string& sourcePath,
                   const std::string& storedName, TDateTime modified, int level,
                   std::string& error) {
  TZipFileJob job(zipPath, sourcePath, storedName, modified, level);
  // Step returns true once the job has ended; the unlimited budget makes one call read the whole
  // source in buffer-sized pieces.
  while (!job.Step(std::numeric_limits<size_t>::max())) {
  }
  if (job.Packed()) return true;
  error = job.Error();
  return false;
}

}  // namespace tessan
