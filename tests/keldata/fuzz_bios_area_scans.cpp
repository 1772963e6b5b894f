// The table scans with the BIOS area as input. The input is placed into a heap
// area of exactly 128 KiB (at its end, at the end of the E segment, at the start
// of the F segment, or repeated over all of it), or taken as a short area of its
// own size; every hit is checked against the rules a table must meet.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kebdata_inter.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

uint32_t TableLength(const TableScan& scan, const uint8_t* table) {
  return scan.fixedLength ? scan.fixedLength : table[scan.lengthByte] * scan.lengthUnit;
}

void ScanAndCheck(const uint8_t* area, uint32_t size) {
  for (const TableScan* scan : {&kBiosApiScan, &kPcLockScan, &kMultiProScan}) {
    std::vector<TableHit> hits = ScanTables(*scan, area, size);
    Check(!scan->firstHitOnly || hits.size() <= 1);
    uint32_t previous = 0;
    for (const TableHit& hit : hits) {
      Check(hit.offset >= scan->firstOffset && hit.offset <= scan->lastOffset && hit.offset >= previous);
      previous = hit.offset + 1;
      const uint8_t* table = area + hit.offset;
      uint32_t length = TableLength(*scan, table);
      Check(length > scan->valueByte && length <= size - hit.offset);
      Check(std::memcmp(table, scan->signature, 4) == 0 && hit.value == table[scan->valueByte]);
      uint8_t sum = 0;
      for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + table[i]);
      Check(sum == 0);
    }
  }
  static const uint8_t* const tokens[] = {reinterpret_cast<const uint8_t*>("BCPNV "),
                                          reinterpret_cast<const uint8_t*>("$NVT")};
  for (const uint8_t* token : tokens) {
    size_t length = std::strlen(reinterpret_cast<const char*>(token));
    long at = NvtFind(area, size, token, length);
    if (at >= 0)
      Check(at + long(length) <= long(std::min(size, kNvtSearchSize)) && !std::memcmp(area + at, token, length));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 0x80) {  // a short area of the input's own size
    std::unique_ptr<uint8_t[]> area(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(area.get(), data, size);
    ScanAndCheck(area.get(), static_cast<uint32_t>(size));
    return 0;
  }
  size = std::min<size_t>(size, kBiosAreaSize);
  std::unique_ptr<uint8_t[]> area(new uint8_t[kBiosAreaSize]());
  switch (mode % 4) {
    case 0:
      if (size) std::memcpy(area.get() + kBiosAreaSize - size, data, size);
      break;
    case 1:
      if (size) std::memcpy(area.get() + std::max<size_t>(kNvtSearchSize, size) - size, data, size);
      break;
    case 2:
      if (size) std::memcpy(area.get() + kNvtSearchSize, data, std::min<size_t>(size, kBiosAreaSize - kNvtSearchSize));
      break;
    default:
      for (size_t at = 0; size && at < kBiosAreaSize; at += size)
        std::memcpy(area.get() + at, data, std::min<size_t>(size, kBiosAreaSize - at));
  }
  ScanAndCheck(area.get(), kBiosAreaSize);
  return 0;
}
