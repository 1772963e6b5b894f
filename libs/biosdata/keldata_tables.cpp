// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The facade's scans of the BIOS area copy for firmware tables.
#include <cstring>

#include "ArdoTrace.h"
#include "kebdata_inter.h"
#include "keldata_object.h"

namespace {

unsigned char BCPNV_header[] = "BCPNV ";  // six characters, the last a blank
unsigned char NVT_header[] = "$NVT";

}  // namespace

void CSharedObject::TableScanAdd(const TableScan& scan) {
  for (const TableHit& hit : ScanTables(scan, m_pucBiosData.get(), m_ulBiosDataSz))
    IndexItemAdd(static_cast<unsigned>(scan.id), hit.value, m_pucBiosData.get() + hit.offset);
}

void CSharedObject::BiosApiGetObjects() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  TableScanAdd(kBiosApiScan);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}

void CSharedObject::PcLockGetObjects() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  TableScanAdd(kPcLockScan);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}

void CSharedObject::MultiProGetObjects() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  TableScanAdd(kMultiProScan);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}

uint8_t* CSharedObject::NvtFindToken(unsigned char* token) {
  size_t length = token ? std::strlen(reinterpret_cast<const char*>(token)) : 0;
  long at = NvtFind(m_pucBiosData.get(), m_ulBiosDataSz, token, length);
  return at < 0 ? nullptr : m_pucBiosData.get() + at;
}

void CSharedObject::NvtGetObjects() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  if (uint8_t* p = NvtFindToken(BCPNV_header)) IndexItemAdd(KELDATA_ID_NVT_BCPNV, 0, p);
  if (uint8_t* p = NvtFindToken(NVT_header)) IndexItemAdd(KELDATA_ID_NVT_DOLLAR, 0, p);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}
