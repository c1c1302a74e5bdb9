#include "fpCommon/log/ZipArchive.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Files.h"

namespace tessan {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& out, unsigned long v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(platform::FsPath(path), ec);
}

bool WriteAll(std::FILE* f, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// MS-DOS date and time fields of the ZIP headers.
void DosDateTime(TDateTime value, unsigned& date, unsigned& time) {
  DateTimeParts p = DecodeDateTime(value);
  if (p.year < 1980) p = DateTimeParts{1980, 1, 1, 0, 0, 0, 0};
  date = static_cast<unsigned>(((p.year - 1980) << 9) | (p.month << 5) | p.day);
  time = static_cast<unsigned>((p.hour << 11) | (p.minute << 5) | (p.second / 2));
}

}  // namespace

bool ZipSingleFile(const std::string& zipPath, const std::string& sourcePath,
                   const std::string& storedName, TDateTime modified, int level,
                   std::string& error) {
  File in(platform::OpenFile(sourcePath, "rb"));
  if (!in) {
    error = "cannot open " + sourcePath;
    return false;
  }
  File out(platform::OpenFile(zipPath, "wb"));
  if (!out) {
    error = "cannot create " + zipPath;
    return false;
  }
  auto fail = [&](const std::string& why) {
    out.reset();
    RemoveFile(zipPath);
    error = why;
    return false;
  };

  unsigned dosDate = 0;
  unsigned dosTime = 0;
  DosDateTime(modified, dosDate, dosTime);

  // Local header with CRC and sizes patched in once the data is written.
  std::vector<unsigned char> local;
  Put32(local, 0x04034b50);
  Put16(local, 20);  // version needed: deflate
  Put16(local, 0);   // flags
  Put16(local, 8);   // method: deflate
  Put16(local, dosTime);
  Put16(local, dosDate);
  Put32(local, 0);  // CRC-32
  Put32(local, 0);  // compressed size
  Put32(local, 0);  // uncompressed size
  Put16(local, static_cast<unsigned>(storedName.size()));
  Put16(local, 0);  // extra field length
  if (!WriteAll(out.get(), local.data(), local.size()) ||
      !WriteAll(out.get(), storedName.data(), storedName.size())) {
    return fail("cannot write " + zipPath);
  }

  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail("deflateInit2 failed");
  }
  std::vector<unsigned char> inBuf(64 * 1024);
  std::vector<unsigned char> outBuf(64 * 1024);
  uLong crc = crc32(0L, Z_NULL, 0);
  unsigned long long rawSize = 0;
  unsigned long long packedSize = 0;
  int flush = Z_NO_FLUSH;
  bool ok = true;
  do {
    const size_t n = std::fread(inBuf.data(), 1, inBuf.size(), in.get());
    if (std::ferror(in.get())) {
      ok = false;
      break;
    }
    crc = crc32(crc, inBuf.data(), static_cast<uInt>(n));
    rawSize += n;
    flush = std::feof(in.get()) ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = inBuf.data();
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = outBuf.data();
      zs.avail_out = static_cast<uInt>(outBuf.size());
      deflate(&zs, flush);
      const size_t produced = outBuf.size() - zs.avail_out;
      packedSize += produced;
      if (!WriteAll(out.get(), outBuf.data(), produced)) ok = false;
    } while (ok && zs.avail_out == 0);
  } while (ok && flush != Z_FINISH);
  deflateEnd(&zs);
  if (!ok) return fail("cannot compress " + sourcePath);
  if (rawSize > 0xFFFFFFFFull || packedSize > 0xFFFFFFFFull) {
    return fail("file too large for a ZIP archive: " + sourcePath);
  }

  const long centralOffset = std::ftell(out.get());
  std::vector<unsigned char> central;
  Put32(central, 0x02014b50);
  Put16(central, 20);  // version made by
  Put16(central, 20);  // version needed
  Put16(central, 0);
  Put16(central, 8);
  Put16(central, dosTime);
  Put16(central, dosDate);
  Put32(central, crc);
  Put32(central, static_cast<unsigned long>(packedSize));
  Put32(central, static_cast<unsigned long>(rawSize));
  Put16(central, static_cast<unsigned>(storedName.size()));
  Put16(central, 0);  // extra
  Put16(central, 0);  // comment
  Put16(central, 0);  // disk number
  Put16(central, 0);  // internal attributes
  Put32(central, 0);  // external attributes
  Put32(central, 0);  // offset of the local header
  central.insert(central.end(), storedName.begin(), storedName.end());
  std::vector<unsigned char> end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, 1);
  Put16(end, 1);
  Put32(end, static_cast<unsigned long>(central.size()));
  Put32(end, static_cast<unsigned long>(centralOffset));
  Put16(end, 0);
  if (!WriteAll(out.get(), central.data(), central.size()) ||
      !WriteAll(out.get(), end.data(), end.size())) {
    return fail("cannot write " + zipPath);
  }

  std::vector<unsigned char> sizes;
  Put32(sizes, crc);
  Put32(sizes, static_cast<unsigned long>(packedSize));
  Put32(sizes, static_cast<unsigned long>(rawSize));
  if (std::fseek(out.get(), 14, SEEK_SET) != 0 ||
      !WriteAll(out.get(), sizes.data(), sizes.size())) {
    return fail("cannot write " + zipPath);
  }
  if (std::fclose(out.release()) != 0) {
    RemoveFile(zipPath);
    error = "cannot close " + zipPath;
    return false;
  }
  return true;
}

}  // namespace tessan
