/*
 * Computes a package's checksum as a wrapping 32-bit sum of little-endian words, read in 4096-byte
 * blocks, that stops short of the trailer; ChecksumPasses then compares it with the stored value.
 */
#include "format/PackageChecksum.h"

#include <vector>

#include "format/PackageFormat.h"
#include "format/PackageReader.h"

namespace pkg {

uint32_t PackageChecksum(PackageFile& file, uint32_t trailerLength) {
  if (!file.IsOpen()) return 0;
  int64_t size = static_cast<int64_t>(file.Size());
  if (size > static_cast<int64_t>(kChecksumSizeLimit)) return kNoChecksum;

  uint32_t pointerLow = 0;
  if (IsExecutableImage(file)) file.ReadU32(kPointerLowOffset, pointerLow);
  if (pointerLow > 0) size = pointerLow;

  // Signed arithmetic: a damaged length or pointer makes the remainder
  // negative, which simply adds nothing.
  int64_t remaining = size - static_cast<int64_t>(trailerLength);
  uint64_t offset = 0;
  if (pointerLow > 0) {
    // An executable image with an end pointer is summed from byte 512 on, and its header bytes are
    // also taken off the remainder.
    remaining -= 512;
    offset = 512;
  }

  uint32_t sum = 0;
  std::vector<uint8_t> block(4096);
  for (;;) {
    const size_t got = file.ReadAt(offset, block.data(), block.size());
    offset += got;
    for (size_t i = 0; i + 4 <= got; i += 4) {
      remaining -= 4;
      // Example: a 1000-byte file with a 74-byte trailer and no pointer starts with remaining 926,
      // so a word is added while 926 - 4k > 4, which covers the first 230 words (bytes 0-919).
      if (remaining > 4) sum += GetU32(&block[i]);
    }
    if (remaining > 4) sum += kNoChecksum;
    if (got < block.size()) break;
  }
  return sum;
}

uint32_t PackageChecksum(const std::string& path, uint32_t trailerLength) {
  PackageFile file(path);
  return PackageChecksum(file, trailerLength);
}

bool ChecksumPasses(uint32_t computed, uint32_t stored) {
  return computed == stored || computed == kNoChecksum || stored == kNoChecksum;
}

}  // namespace pkg
