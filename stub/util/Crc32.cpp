/*
 * Reflected CRC-32 one bit at a time; 0u - (crc & 1) is all ones only when the low bit is set.
 */
#include "util/Crc32.h"

namespace stub {

std::uint32_t Crc32Bitwise(std::uint32_t crc, const unsigned char* data, std::size_t length) {
  if (!data) return 0;
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace stub
