/*
 * Keeps a volume's content CRC in the trailer's Reserved area: the CRC in its first four bytes and
 * the mark in the next four. Only a trailer carrying the mark is taken to hold a CRC.
 * ComputeContentCrc produces the value over a byte range of the package file.
 */
#include "ContentCrc.h"

#include <libdeflate.h>

#include <algorithm>
#include <vector>

namespace pkgbuild {

namespace {
constexpr uint32_t kContentCrcMark = 0x31435243;  // "CRC1"
}

void StoreContentCrc(pkg::PackageTrailer& trailer, uint32_t crc) {
  pkg::PutU32(&trailer.Reserved[0], crc);
  pkg::PutU32(&trailer.Reserved[4], kContentCrcMark);
}

bool ReadContentCrc(const pkg::PackageTrailer& trailer, uint32_t& crc) {
  if (pkg::GetU32(&trailer.Reserved[4]) != kContentCrcMark) return false;
  crc = pkg::GetU32(&trailer.Reserved[0]);
  return true;
}

bool ComputeContentCrc(pkg::PackageFile& file, uint64_t from, uint64_t to, uint32_t& crc) {
  crc = 0;
  // Reads in 1 MiB pieces, chaining libdeflate_crc32 from a seed of 0. An empty range yields 0 and
  // success, and a short read stops with false.
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - at));
    if (!file.ReadExact(at, buffer.data(), n)) return false;
    crc = libdeflate_crc32(crc, buffer.data(), n);
    at += n;
  }
  return true;
}

}  // namespace pkgbuild
