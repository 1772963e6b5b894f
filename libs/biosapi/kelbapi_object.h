// The BIOS API library's facade: one global object per process that holds the
// frame's state and the device handle, and turns every service into one call
// of the driver call layer.
#pragma once

#include "CTInterface.h"
#include "KebTypes.h"
#include "kelbapi_types.h"

class CSharedObject {
 public:
  CSharedObject() : m_pInterface(nullptr), m_iDriver(0), m_fDriverOpened(false) {}
  // Closes the device Init opened and releases the frame (pipe and segment).
  ~CSharedObject();
  CSharedObject(const CSharedObject&) = delete;
  CSharedObject& operator=(const CSharedObject&) = delete;

  // The frame, then in the serving process: connect to the device and probe
  // it; in a client: connect to the device. A second call releases what the
  // first one took and starts again.
  BOOL Init();

  BOOL ImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode);
  BOOL ImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode);
  BOOL SectorUpdate(UCHAR* pucData, ULONG ulSize, ULONG ulSector, BOOL fFlag, USHORT& usErrorCode);
  BOOL NvramImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode);
  BOOL NvramImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode);
  BOOL NvMediaUpdate(UCHAR* pucData, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode);
  BOOL NvChksumUpdate(USHORT usMedia, USHORT& usErrorCode);
  BOOL NvramGetTokenInfo(ULONG ulToken, UCHAR* pucInfo, USHORT& usErrorCode);
  BOOL NvramReadTokenBitArray(ULONG ulToken, USHORT* pusValue, USHORT& usErrorCode);
  BOOL NvramReadTokenByteString(ULONG ulToken, UCHAR* pucBuffer, USHORT usSize, USHORT& usErrorCode);
  BOOL NvramWriteTokenBitArray(ULONG ulToken, USHORT usValue, USHORT& usErrorCode);
  BOOL LoadNVRamDefaults(unsigned short usParameter, USHORT& usErrorCode);
  BOOL GetNVETable(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode);
  BOOL GetBootOrder(BYTE byBootOrderType, BootOrderList* pList, USHORT& usErrorCode);
  BOOL SetBootOrder(BYTE byBootOrderType, BootOrderList& list, USHORT& usErrorCode);
  BOOL GetTXTStatus(e_TxTStates& state, USHORT& usErrorCode);
  BOOL GetDormixDeviceInformation(tagBiosApiDormixGetDeviceInfo* pInfo, USHORT& usErrorCode);
  BOOL GetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                       USHORT& usErrorCode);
  BOOL SetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                       USHORT& usErrorCode);
  BOOL GetOemDataInfo(ULONG* pulOemDataSize, ULONG* pulTmpBufferSize, USHORT& usErrorCode);
  BOOL OemDataRead(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode);
  BOOL OemDataWrite(UCHAR* pucData, ULONG ulSize, ULONG ulTmpBufferSize, USHORT& usErrorCode);
  BOOL FlashInfoGet(ULONG ulParam1, ULONG ulParam2, ULONG* pulCount, tagFlashInfoItem* pItems, USHORT& usErrorCode);
  BOOL FunctionListCheck(char* pszList, ULONG ulSize, USHORT& usErrorCode);
  BOOL VersionsGet(char* pszLibVersion, char* pszDrvVersion, USHORT& usErrorCode);

 private:
  BOOL ServerStart();
  BOOL DriverConnect();
  void DriverRelease();
  // The handle services use: the device Init opened, else -1, which every
  // service refuses with status 1 before any request. So no request ever goes
  // to a descriptor the library did not open (m_iDriver is 0 before Init).
  int DriverForCalls() const { return m_fDriverOpened ? m_iDriver : -1; }
  template <class Call>
  BOOL Service(const char* signature, USHORT& usErrorCode, Call call);

  CTInterface<SHAREDINFO>* m_pInterface;  // null until Init
  int m_iDriver;                          // handle of /dev/kebbapi; 0 at construction, -1 after a failed connect
  bool m_fDriverOpened;                   // m_iDriver was opened by Init and is still open
};

extern CSharedObject g_SharedObject;
