#pragma once
// CRC-32 (the polynomial of zip and gzip) computed bit by bit, without the kilobytes of
// tables a fast implementation carries.

#include <cstddef>
#include <cstdint>

namespace stub {

// The checksum `crc` continued over `length` bytes at `data` (0 to start; as zlib's crc32:
// a null `data` gives 0).
std::uint32_t Crc32Bitwise(std::uint32_t crc, const unsigned char* data, std::size_t length);

}  // namespace stub
