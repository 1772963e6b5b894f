// zlib's crc32 for pkgstub.exe, in place of the library's table-driven one (linked into
// pkgstub.exe only, ahead of the zlib archive, so that the archive's crc32 object with its
// 8 KB of tables stays out). The stub inflates zlib streams, which carry an Adler-32
// check: inflate refers to crc32 for gzip streams, which the stub does not open.
#include <zlib.h>

#include "util/Crc32.h"

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  return stub::Crc32Bitwise(static_cast<std::uint32_t>(crc), buf, len);
}
