// Frozen: the records exchanged with the kernel driver (docs/CONVENTIONS.md).
// Finding firmware tables in a copy of the BIOS area (physical 0xE0000..0xFFFFF).
// Plain functions over a caller's buffer; the library's object index is built
// from their results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldata.h"

constexpr uint32_t kBiosAreaBase = KELDATA_BIOS_AREA_BASE;
constexpr uint32_t kBiosAreaSize = KELDATA_BIOS_AREA_SIZE;
// The NVRAM token tables lie wholly within the first 64 KiB (the E segment).
constexpr uint32_t kNvtSearchSize = 0x10000;

// One signed table that a scan tests for at every byte offset of its range.
struct TableScan {
  int id;
  uint32_t firstOffset, lastOffset;  // offsets tested, both included
  uint8_t signature[4];
  uint32_t fixedLength;  // bytes summed, or 0: the length comes from a byte of the table
  uint32_t lengthByte;   // offset of that byte
  uint32_t lengthUnit;   // bytes per unit of that byte
  uint32_t valueByte;    // offset of the byte stored with the index item
  bool firstHitOnly;
};

// A table that passed its signature, length and checksum tests.
struct TableHit {
  uint32_t offset;
  int value;
};

extern const TableScan kBiosApiScan, kPcLockScan, kMultiProScan;

// Every hit of one scan in `area` (at most the first only, if the scan says so),
// in ascending order. A table counts only when its length covers its own header
// bytes (signature, length and value byte), it lies wholly inside the area and
// its bytes sum to 0 modulo 256: no byte outside the area is read.
std::vector<TableHit> ScanTables(const TableScan& scan, const uint8_t* area, uint32_t areaSize);

// Offset of the first occurrence of `token` lying wholly within the first
// min(kNvtSearchSize, areaSize) bytes, or -1 (also for an empty token).
long NvtFind(const uint8_t* area, uint32_t areaSize, const uint8_t* token, size_t tokenLength);
