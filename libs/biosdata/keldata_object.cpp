// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// Loading of the BIOS area, the object index and the exported members of the
// BIOS data library's facade.
#include "keldata_object.h"

#include <cstdio>
#include <new>

#include "ArdoTrace.h"
#include "SharedFrame.h"
#include "keb_inter.h"
#include "kebdata_inter.h"

namespace {

// Device of the BIOS data driver. DataLoad opens it through DRV_Connect on each load and closes it
// again before returning.
const char kDataDevice[] = "/dev/kebdata";

const char* TrueFalse(bool f) { return f ? "true" : "false"; }

unsigned long Addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

void VersionText(char* buffer, unsigned major, unsigned minor, unsigned patch) {
  // A null buffer is skipped. The text is cut at KELDATA_VERSION_TEXT_SIZE bytes including its
  // terminator, and %1.1u prints at least one digit, so a part of 12 prints as 12.
  if (buffer) std::snprintf(buffer, KELDATA_VERSION_TEXT_SIZE, "%1.1u.%1.1u.%1.1u", major, minor, patch);
}

void TracePublished(uint32_t) {
  KEB_TRACE_AS(TRC_VERBOSE, kFrameInitSig, TRC_INTERNAL, "version info was published to clients", "%s", "");
}

void TraceServerVersion(uint32_t ulVersion) {
  KEB_TRACE_AS(TRC_VERBOSE, kFrameInitSig, TRC_INTERNAL, "", "Server reports version %d", static_cast<int>(ulVersion));
}

// Handed to FrameInit by Init. Both callbacks only write a trace, and the version published is
// kKelDataPublishedVersion.
const FrameValues kFrameValues = {g_szCfgFile, g_szFifoName, kKelDataPublishedVersion, TracePublished,
                                  TraceServerVersion};

}  // namespace

// Only the frame's interface object is deleted by hand. The BIOS copy, the SMBIOS buffers and the
// index are released by their own members' destructors.
CSharedObject::~CSharedObject() { delete m_pInterface; }

// The frame decides the role; the serving process then loads the BIOS area,
// a client loads it on first need.
BOOL CSharedObject::Init() {
  // m_pInterface is passed to the frame, and the destructor deletes whatever it holds afterwards.
  // The lambda lets the frame run DataLoad at the point it chooses.
  return FrameInit(kFrameValues, m_pInterface, [this] { return DataLoad(); });
}

BOOL CSharedObject::DataLoad() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  bool ok = false;
  int iDriver = -1;
  uint32_t ulVersion = 0;
  if (m_pucBiosData) {
    // Pointers into the copy have been handed out: it stays as it is.
    KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "BIOS data already loaded", "m_pucBiosData=0x%p",
              static_cast<void*>(m_pucBiosData.get()));
    KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(true));
    return TRUE;
  }
  // On failure DRV_Connect leaves iDriver at -1. The disconnect at the end still runs, but its
  // close just fails.
  uint16_t usStatus = DRV_Connect(kDataDevice, &iDriver, &ulVersion);
  if (usStatus != 0) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "DRV_Connect failed", "usStatus=%d", usStatus);
  } else {
    KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "DRV_Connect succeeded", "iDriver=%d, ulVersion=%d", iDriver,
              static_cast<int>(ulVersion));
    KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "Calling DRV_GetVersion(...)", "%s", "");
    // A failed request leaves the driver version at 0, which VersionsGet then writes as 0.0.0.
    if (DRV_GetVersion(iDriver, &m_ulDrvVersion) != 0) m_ulDrvVersion = 0;
    KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "after calling DRV_GetVersion(...)", "%s", "");
    // With nothrow, new gives null instead of throwing when the allocation fails.
    m_pucBiosData.reset(new (std::nothrow) uint8_t[kBiosAreaSize]);
    if (!m_pucBiosData) {
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "m_pucBiosData memory allocation error", "%s", "");
    } else {
      m_ulBiosDataSz = kBiosAreaSize;
      KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "Calling DRV_BiosDataRead",
                "iDriver=%d, 0xE000, m_pucBiosData=0x%p, m_ulBiosDataSz=%d", iDriver,
                static_cast<void*>(m_pucBiosData.get()), static_cast<int>(m_ulBiosDataSz));
      // Reads the whole area into the copy. The size is set before the read so that both the trace
      // and the request carry it.
      usStatus = DRV_BiosDataRead(iDriver, kBiosAreaBase, m_pucBiosData.get(), m_ulBiosDataSz);
      KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "after calling DRV_BiosDataRead(...)", "%s", "");
      if (usStatus != 0) {
        // No copy, no size: a caller never sees a size without its buffer.
        m_pucBiosData.reset();
        m_ulBiosDataSz = 0;
        KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "DRV_BiosDataRead failed", "usStatus=%d", usStatus);
      } else {
        ok = true;
      }
    }
  }
  // Reached on every path after the connect attempt, so the device is never kept open between
  // loads.
  DRV_Disconnect(iDriver);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(ok));
  return ok ? TRUE : FALSE;
}

void CSharedObject::IndexCreate() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  // Without the BIOS area nothing is indexed, not even the SMBIOS files.
  if (m_pucBiosData) {
    BiosApiGetObjects();
    SmBiosGetObjects();
    PcLockGetObjects();
    NvtGetObjects();
    MultiProGetObjects();
  }
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "items=%d", static_cast<int>(m_Index.size()));
}

void CSharedObject::IndexItemAdd(unsigned int id, int value, void* data) {
  KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "", "id=%u, value=%d, data=0x%p", id, value, data);
  int key = static_cast<int>(id);
  m_Index.insert(IndexMap::value_type(key, CIndexItem{key, data, value}));  // after equal keys
}

void* CSharedObject::LinkData(int id, int* /*piIgnored*/) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "id=%d", id);
  // Loads lazily. If loading fails again, IndexCreate adds nothing, the index stays empty and
  // every later call retries both steps.
  if (!m_pucBiosData) DataLoad();
  if (m_Index.empty()) IndexCreate();
  void* ret = nullptr;
  // The multimap keeps equal keys in insertion order, so lower_bound yields the first item added
  // for the id. Later items with that id are reached only through Index().
  IndexMap::const_iterator it = m_Index.lower_bound(id);
  if (it == m_Index.end() || it->first != id) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "Block %d was not found", id);
  } else {
    ret = it->second.pData;
  }
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=0x%p", ret);
  return ret;
}

uint8_t* CSharedObject::GetEFSegmentPtr(ULONG* pulEFSegSize) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "pulEFSegSize: 0x%08lx", Addr(pulEFSegSize));
  if (!m_pucBiosData) DataLoad();
  // Without a copy the size written is 0 and the result is null.
  if (pulEFSegSize) *pulEFSegSize = m_ulBiosDataSz;
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=0x%p", static_cast<void*>(m_pucBiosData.get()));
  return m_pucBiosData.get();
}

BOOL CSharedObject::VersionsGet(char* szLibVer, char* szDevVer) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  VersionText(szLibVer, kKelDataVersionMajor, kKelDataVersionMinor, kKelDataVersionPatch);
  // The driver version is split by decimal digits: 123 gives major 1, minor 2 and patch 3, so the
  // text is 1.2.3; 1234 gives 12.3.4.
  VersionText(szDevVer, m_ulDrvVersion / 100, (m_ulDrvVersion % 100) / 10, m_ulDrvVersion % 10);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(true));
  return TRUE;
}
