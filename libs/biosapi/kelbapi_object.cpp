// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// CSharedObject of the BIOS API library: start-up through the frame, the
// services (one call of the driver call layer each), versions and the list of
// BIOS services, and the release at unload.
#include "kelbapi_object.h"

#include <cstdio>
#include <cstring>

#include "ArdoTrace.h"
#include "SharedFrame.h"
#include "keb_inter.h"
#include "kebbapi_inter.h"

CSharedObject g_SharedObject;

namespace {

const char g_szCfgFile[] = "kelbapi.ini";
const char g_szFifoName[] = "/tmp/42230850_1b0c_46c6_a48d_d2555ddb554d.sync";
const char kDevice[] = "/dev/kebbapi";
const uint32_t kPublishedVersion = 120;

// The library's own version, 1.2.0.
const int kLibMajor = 1, kLibMinor = 2, kLibPatch = 0;
const char kVersionFormat[] = "%1.1d.%1.1d.%1.1d";
const size_t kVersionTextSize = 13;

void TracePublished(uint32_t ulVersion) {
  g_trc.Out(TRC_VERBOSE, "[CSharedObject::Init] - version info was published to clients: %d\n",
            static_cast<int>(ulVersion));
}

void TraceServerVersion(uint32_t ulVersion) {
  g_trc.Out(TRC_WARNING, "[CSharedObject::Init] - Server reports version %d\n", static_cast<int>(ulVersion));
}

const FrameValues kFrameValues = {g_szCfgFile, g_szFifoName, kPublishedVersion, TracePublished, TraceServerVersion};

// The BIOS services FunctionListCheck asks for, in this order.
struct tagServiceName {
  uint32_t ulSignature;
  char szName[8];
};
const tagServiceName kServices[] = {
    {BAPI_SIG_VRXBS, "VRXBS"}, {BAPI_SIG_VRXCC, "VRXCC"}, {BAPI_SIG_VRXFU, "VRXFU"},
    {BAPI_SIG_VRXFA, "VRXFA"}, {BAPI_SIG_VRXOD, "VRXOD"}, {BAPI_SIG_VRXNV, "VRXNV"},
    {BAPI_SIG_VRXFI, "VRXFI"}, {BAPI_SIG_VRXAC, "VRXAC"}, {BAPI_SIG_VRXQD, "VRXQD"},
};
const ULONG kServiceEntrySize = 6;  // five characters and the terminator

const char* TrueFalse(BOOL f) { return f ? "true" : "false"; }

}  // namespace

// ---------------------------------------------------------------- start-up and release

CSharedObject::~CSharedObject() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  DriverRelease();
  delete m_pInterface;
  m_pInterface = nullptr;
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}

void CSharedObject::DriverRelease() {
  if (m_fDriverOpened) DRV_Disconnect(m_iDriver);
  m_fDriverOpened = false;
  m_iDriver = 0;
}

BOOL CSharedObject::Init() {
  DriverRelease();  // a second Init starts from scratch
  // A client opens the device as well: the server shares nothing but its
  // version, and its services would otherwise all be refused.
  return FrameInit(
      kFrameValues, m_pInterface, [this] { return ServerStart(); }, [this] { return DriverConnect(); });
}

BOOL CSharedObject::DriverConnect() {
  uint32_t ulVersion = 0;
  USHORT usStatus = DRV_Connect(kDevice, &m_iDriver, &ulVersion);
  g_trc.Out(TRC_VERBOSE, "[CSharedObject::Init] - got Version \"%ld\" and Driver \"%d\" from DRV_Connect\n",
            static_cast<long>(ulVersion), m_iDriver);
  if (usStatus != 0) {
    g_trc.Out(TRC_ALWAYS, "[CSharedObject::Init] - DRV_Connect returned error %d, '%s'\n", usStatus,
              DRV_Status2Str(usStatus));
    return FALSE;
  }
  m_fDriverOpened = true;
  return TRUE;
}

BOOL CSharedObject::ServerStart() {
  if (!DriverConnect()) return FALSE;
  ULONG ulImageSize = 0;
  USHORT usStatus = DRV_GetImageInfo(m_iDriver, &ulImageSize);
  if (usStatus != 0) {
    // The device stays open: later calls may still succeed.
    g_trc.Out(TRC_ERROR, "[CSharedObject::Init] - DRV_GetImageInfo returned error %d, '%s'\n", usStatus,
              DRV_Status2Str(usStatus));
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------- services

template <class Call>
BOOL CSharedObject::Service(const char* signature, USHORT& usErrorCode, Call call) {
  KEB_TRACE_AS(TRC_INFO, signature, TRC_ENTER, "", "%s", "");
  usErrorCode = call(DriverForCalls());
  BOOL ret = usErrorCode == 0 ? TRUE : FALSE;
  KEB_TRACE_AS(TRC_INFO, signature, TRC_LEAVE, "", "ret=%s", TrueFalse(ret));
  return ret;
}

BOOL CSharedObject::ImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode) {
  usErrorCode = DRV_GetImageInfo(DriverForCalls(), pulImageSize);
  return usErrorCode == 0 ? TRUE : FALSE;
}

BOOL CSharedObject::ImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) {
    USHORT usStatus = DRV_RetrieveImage(fd, pucBuffer, ulSize);
    g_trc.Out(TRC_VERBOSE, "[CSharedObject::ImageRetrieve] - pData: %p, Size: %d, Content: \n",
              static_cast<void*>(pucBuffer), static_cast<int>(ulSize));
    return usStatus;
  });
}

BOOL CSharedObject::SectorUpdate(UCHAR* pucData, ULONG ulSize, ULONG ulSector, BOOL fFlag, USHORT& usErrorCode) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "pData=0x%p, Size=%d", static_cast<void*>(pucData), static_cast<int>(ulSize));
  usErrorCode = DRV_UpdateSector(DriverForCalls(), pucData, ulSize, ulSector, fFlag);
  BOOL ret = usErrorCode == 0 ? TRUE : FALSE;
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(ret));
  return ret;
}

BOOL CSharedObject::NvramImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_GetNvramImageInfo(fd, pulImageSize); });
}

BOOL CSharedObject::NvramImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_RetrieveNvramImage(fd, pucBuffer, ulSize, usMedia); });
}

BOOL CSharedObject::NvMediaUpdate(UCHAR* pucData, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_UpdateNvMedia(fd, pucData, ulSize, usMedia); });
}

BOOL CSharedObject::NvChksumUpdate(USHORT usMedia, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_UpdateNvChksum(fd, usMedia); });
}

BOOL CSharedObject::NvramGetTokenInfo(ULONG ulToken, UCHAR* pucInfo, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_NvramGetTokenInfo(fd, ulToken, pucInfo); });
}

BOOL CSharedObject::NvramReadTokenBitArray(ULONG ulToken, USHORT* pusValue, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_NvramReadTokenBitArray(fd, ulToken, pusValue); });
}

BOOL CSharedObject::NvramReadTokenByteString(ULONG ulToken, UCHAR* pucBuffer, USHORT usSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode,
                 [&](int fd) { return DRV_NvramReadTokenByteString(fd, ulToken, pucBuffer, usSize); });
}

BOOL CSharedObject::NvramWriteTokenBitArray(ULONG ulToken, USHORT usValue, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_NvramWriteTokenBitArray(fd, ulToken, usValue); });
}

BOOL CSharedObject::LoadNVRamDefaults(unsigned short usParameter, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_LoadNVRamDefaults(fd, usParameter); });
}

BOOL CSharedObject::GetNVETable(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_GetNVETable(fd, pucBuffer, ulSize); });
}

BOOL CSharedObject::GetBootOrder(BYTE byBootOrderType, BootOrderList* pList, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_GetBootOrder(fd, byBootOrderType, pList); });
}

BOOL CSharedObject::SetBootOrder(BYTE byBootOrderType, BootOrderList& list, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_SetBootOrder(fd, byBootOrderType, list); });
}

BOOL CSharedObject::GetTXTStatus(e_TxTStates& state, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_GetTXTStatus(fd, state); });
}

BOOL CSharedObject::GetDormixDeviceInformation(tagBiosApiDormixGetDeviceInfo* pInfo, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_GetDormixDeviceInformation(fd, pInfo); });
}

BOOL CSharedObject::GetDormixManageabilityIntervall(unsigned int uiIndex,
                                                    tagBiosApiDormixManageabilityInterval* pInterval,
                                                    USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode,
                 [&](int fd) { return DRV_GetDormixManageabilityIntervall(fd, uiIndex, pInterval); });
}

BOOL CSharedObject::SetDormixManageabilityIntervall(unsigned int uiIndex,
                                                    tagBiosApiDormixManageabilityInterval* pInterval,
                                                    USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode,
                 [&](int fd) { return DRV_SetDormixManageabilityIntervall(fd, uiIndex, pInterval); });
}

BOOL CSharedObject::GetOemDataInfo(ULONG* pulOemDataSize, ULONG* pulTmpBufferSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode,
                 [&](int fd) { return DRV_GetOemDataInfo(fd, pulOemDataSize, pulTmpBufferSize); });
}

BOOL CSharedObject::OemDataRead(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_OemDataRead(fd, pucBuffer, ulSize); });
}

BOOL CSharedObject::OemDataWrite(UCHAR* pucData, ULONG ulSize, ULONG ulTmpBufferSize, USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode, [&](int fd) { return DRV_OemDataWrite(fd, pucData, ulSize, ulTmpBufferSize); });
}

BOOL CSharedObject::FlashInfoGet(ULONG ulParam1, ULONG ulParam2, ULONG* pulCount, tagFlashInfoItem* pItems,
                                 USHORT& usErrorCode) {
  return Service(KEB_SIG, usErrorCode,
                 [&](int fd) { return DRV_FlashInfoGet(fd, ulParam1, ulParam2, pulCount, pItems); });
}

// ---------------------------------------------------------------- service list and versions

BOOL CSharedObject::FunctionListCheck(char* pszList, ULONG ulSize, USHORT& usErrorCode) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "ulSize=%u", ulSize);
  // A missing buffer is taken as one of no bytes: nothing is checked or written.
  ULONG ulLeft = pszList ? ulSize : 0;
  char* pszPos = pszList;
  for (const tagServiceName& service : kServices) {
    if (ulLeft < kServiceEntrySize) break;
    usErrorCode = DRV_CheckFunction(DriverForCalls(), service.ulSignature);
    if (usErrorCode == 0) {
      std::memcpy(pszPos, service.szName, kServiceEntrySize);
      pszPos += kServiceEntrySize;
      ulLeft -= kServiceEntrySize;
    } else {
      g_trc.Out(TRC_ERROR, "[CSharedObject::FunctionListCheck] DRV_CheckFunction(..., '%s') failed\n", service.szName);
    }
  }
  if (ulLeft) std::memset(pszPos, 0, ulLeft);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(TRUE));
  return TRUE;
}

BOOL CSharedObject::VersionsGet(char* pszLibVersion, char* pszDrvVersion, USHORT& usErrorCode) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  if (pszLibVersion) snprintf(pszLibVersion, kVersionTextSize, kVersionFormat, kLibMajor, kLibMinor, kLibPatch);
  uint32_t v = 0;
  usErrorCode = DRV_GetVersion(DriverForCalls(), &v);
  if (pszDrvVersion) {
    if (usErrorCode == 0)
      snprintf(pszDrvVersion, kVersionTextSize, kVersionFormat, static_cast<int>(v / 100),
               static_cast<int>(v % 100 / 10), static_cast<int>(v % 10));
    else
      pszDrvVersion[0] = '\0';
  }
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s", TrueFalse(TRUE));
  return TRUE;
}
