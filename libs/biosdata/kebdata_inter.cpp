#include "kebdata_inter.h"

#include <algorithm>
#include <cstring>

#include "CharHelpers.h"

// The BIOS API entry structure (signature of the VRXBS service): 20 bytes, first hit only.
const TableScan kBiosApiScan = {
    KELDATA_ID_BIOS_API_ENTRY, 0x10000, 0x1FFE7, {0x53, 0x42, 0x58, 0x5A}, KELDATA_BIOS_API_ENTRY_SIZE, 0, 0, 6, true};
// PC lock structures (signature of the VRXCC service): length in byte 4, every hit.
const TableScan kPcLockScan = {KELDATA_ID_PC_LOCK, 0x10000, 0x1FFFB, {0x43, 0x43, 0x58, 0x5A}, 0, 4, 1, 6, false};
// Multiprocessor floating pointers "_MP_": length in 16-byte units in byte 8,
// revision in byte 9, every hit.
const TableScan kMultiProScan = {KELDATA_ID_MP_FLOATING_POINTER, 0x10000, 0x1FFEF, {0x5F, 0x4D, 0x50, 0x5F}, 0, 8,
                                 KELDATA_MP_UNIT_SIZE,           9,       false};

namespace {

// Bytes at the start of a table that the scan itself reads.
uint32_t HeaderBytes(const TableScan& scan) {
  uint32_t need = sizeof scan.signature;
  if (!scan.fixedLength) need = std::max(need, scan.lengthByte + 1);
  return std::max(need, scan.valueByte + 1);
}

bool IsTableAt(const TableScan& scan, const uint8_t* area, uint32_t areaSize, uint32_t offset) {
  if (std::memcmp(area + offset, scan.signature, sizeof scan.signature) != 0) return false;
  uint32_t room = areaSize - offset;
  uint32_t length = scan.fixedLength;
  if (!length) {
    if (scan.lengthByte >= room) return false;
    length = area[offset + scan.lengthByte] * scan.lengthUnit;
  }
  // A length that does not cover the header would make the checksum vacuous
  // and the value byte foreign; one that runs past the area is not a table here.
  if (length < HeaderBytes(scan) || length > room) return false;
  char* bytes = reinterpret_cast<char*>(const_cast<uint8_t*>(area + offset));
  return MscChkSumUChar(bytes, static_cast<int>(length)) == 0;
}

}  // namespace

std::vector<TableHit> ScanTables(const TableScan& scan, const uint8_t* area, uint32_t areaSize) {
  std::vector<TableHit> hits;
  if (!area || areaSize < sizeof scan.signature) return hits;
  uint32_t last = std::min(scan.lastOffset, areaSize - static_cast<uint32_t>(sizeof scan.signature));
  for (uint32_t offset = scan.firstOffset; offset <= last; ++offset) {
    // Jump to the next candidate: the first signature byte.
    const void* next = std::memchr(area + offset, scan.signature[0], last - offset + 1);
    if (!next) break;
    offset = static_cast<uint32_t>(static_cast<const uint8_t*>(next) - area);
    if (!IsTableAt(scan, area, areaSize, offset)) continue;
    hits.push_back({offset, area[offset + scan.valueByte]});
    if (scan.firstHitOnly) break;
  }
  return hits;
}

long NvtFind(const uint8_t* area, uint32_t areaSize, const uint8_t* token, size_t tokenLength) {
  uint32_t size = std::min(kNvtSearchSize, areaSize);
  if (!area || !token || tokenLength == 0 || tokenLength > size) return -1;
  const size_t last = size - tokenLength;  // the token must end within the searched bytes
  for (size_t p = 0; p <= last; ++p) {
    const void* first = std::memchr(area + p, token[0], last - p + 1);
    if (!first) break;
    p = static_cast<size_t>(static_cast<const uint8_t*>(first) - area);
    if (std::memcmp(area + p, token, tokenLength) == 0) return static_cast<long>(p);
  }
  return -1;
}
