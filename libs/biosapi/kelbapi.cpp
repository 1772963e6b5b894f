// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The exported functions of the BIOS API library: each traces its entry and
// exit under its own signature and forwards to the same-named method of the
// facade g_SharedObject.
#include "kelbapi.h"

#include "ArdoTrace.h"
#include "kelbapi_object.h"

namespace {

// Runs one facade call between an entry trace and a leave trace. The signature is a parameter, so
// the trace lines name the exported function that called Forward.
template <class Call>
BOOL Forward(const char* signature, Call call) {
  KEB_TRACE_AS(TRC_INFO, signature, TRC_ENTER, "", "%s", "");
  // The lambda captures by reference, so the facade writes output parameters such as usErrorCode
  // straight into the caller's variables. The call runs exactly once, between the two traces.
  BOOL ret = call();
  // Only the boolean result is logged here. The error code is not, so the leave line reads the
  // same for every failure cause.
  KEB_TRACE_AS(TRC_INFO, signature, TRC_LEAVE, "", "ret=%s", ret ? "true" : "false");
  return ret;
}

}  // namespace

extern "C" {

// Init is neither traced nor wrapped: it returns the facade's result unchanged. Callers must run
// it once per process before any other function.
BOOL Init(void) { return g_SharedObject.Init(); }

// Written out by hand rather than through Forward because its leave trace also records
// usErrorCode. Since the trace texts are read by tools, moving it to Forward would drop that field
// from their input.
BOOL ImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  // usErrorCode is set by the facade before the leave trace reads it. On failure the trace
  // therefore shows the driver or BIOS status returned by this call.
  BOOL ret = g_SharedObject.ImageInfoGet(pulImageSize, usErrorCode);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=%s, usErrorCode=%d", ret ? "true" : "false", usErrorCode);
  return ret;
}

BOOL ImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.ImageRetrieve(pucBuffer, ulSize, usErrorCode); });
}

// fFlag is passed on as a BOOL; any narrowing for the driver happens inside the facade, not here.
BOOL SectorUpdate(UCHAR* pucData, ULONG ulSize, ULONG ulSector, BOOL fFlag, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.SectorUpdate(pucData, ulSize, ulSector, fFlag, usErrorCode); });
}

BOOL NvramImageInfoGet(ULONG* pulImageSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvramImageInfoGet(pulImageSize, usErrorCode); });
}

BOOL NvramImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvramImageRetrieve(pucBuffer, ulSize, usMedia, usErrorCode); });
}

BOOL NvMediaUpdate(UCHAR* pucData, ULONG ulSize, USHORT usMedia, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvMediaUpdate(pucData, ulSize, usMedia, usErrorCode); });
}

BOOL NvChksumUpdate(USHORT usMedia, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvChksumUpdate(usMedia, usErrorCode); });
}

BOOL NvramGetTokenInfo(ULONG ulToken, UCHAR* pucInfo, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvramGetTokenInfo(ulToken, pucInfo, usErrorCode); });
}

BOOL NvramReadTokenBitArray(ULONG ulToken, USHORT* pusValue, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvramReadTokenBitArray(ulToken, pusValue, usErrorCode); });
}

// Same pattern as the others, only wrapped across two lines for width. usSize limits how much the
// facade may write into pucBuffer.
BOOL NvramReadTokenByteString(ULONG ulToken, UCHAR* pucBuffer, USHORT usSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG,
                 [&] { return g_SharedObject.NvramReadTokenByteString(ulToken, pucBuffer, usSize, usErrorCode); });
}

BOOL NvramWriteTokenBitArray(ULONG ulToken, USHORT usValue, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.NvramWriteTokenBitArray(ulToken, usValue, usErrorCode); });
}

BOOL LoadNVRamDefaults(unsigned short usParameter, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.LoadNVRamDefaults(usParameter, usErrorCode); });
}

BOOL GetNVETable(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.GetNVETable(pucBuffer, ulSize, usErrorCode); });
}

// These two functions have C linkage but take BootOrderList, so the header declares them only for
// C++ callers. C programs never see them.
BOOL GetBootOrder(BYTE byBootOrderType, BootOrderList* pList, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.GetBootOrder(byBootOrderType, pList, usErrorCode); });
}

BOOL SetBootOrder(BYTE byBootOrderType, BootOrderList& list, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.SetBootOrder(byBootOrderType, list, usErrorCode); });
}

BOOL GetTXTStatus(e_TxTStates& state, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.GetTXTStatus(state, usErrorCode); });
}

BOOL GetDormixDeviceInformation(tagBiosApiDormixGetDeviceInfo* pInfo, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.GetDormixDeviceInformation(pInfo, usErrorCode); });
}

// uiIndex is passed through unchanged; the header states that interval indexes count from 1.
BOOL GetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                     USHORT& usErrorCode) {
  return Forward(KEB_SIG,
                 [&] { return g_SharedObject.GetDormixManageabilityIntervall(uiIndex, pInterval, usErrorCode); });
}

BOOL SetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                     USHORT& usErrorCode) {
  return Forward(KEB_SIG,
                 [&] { return g_SharedObject.SetDormixManageabilityIntervall(uiIndex, pInterval, usErrorCode); });
}

BOOL GetOemDataInfo(ULONG* pulOemDataSize, ULONG* pulTmpBufferSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.GetOemDataInfo(pulOemDataSize, pulTmpBufferSize, usErrorCode); });
}

BOOL OemDataRead(UCHAR* pucBuffer, ULONG ulSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.OemDataRead(pucBuffer, ulSize, usErrorCode); });
}

BOOL OemDataWrite(UCHAR* pucData, ULONG ulSize, ULONG ulTmpBufferSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.OemDataWrite(pucData, ulSize, ulTmpBufferSize, usErrorCode); });
}

// pItems must hold KELBAPI_FLASH_INFO_BYTES bytes, because the call passes no item capacity.
BOOL FlashInfoGet(ULONG ulParam1, ULONG ulParam2, ULONG* pulCount, tagFlashInfoItem* pItems, USHORT& usErrorCode) {
  return Forward(KEB_SIG,
                 [&] { return g_SharedObject.FlashInfoGet(ulParam1, ulParam2, pulCount, pItems, usErrorCode); });
}

// The facade fills pszList whether or not each service is present, so the leave trace always
// reports ret=true. usErrorCode carries the status of the last check.
BOOL FunctionListCheck(char* pszList, ULONG ulSize, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.FunctionListCheck(pszList, ulSize, usErrorCode); });
}

// Always logs ret=true as well. Even on a failed driver request the library version is written,
// and usErrorCode holds that request's status.
BOOL VersionsGet(char* pszLibVersion, char* pszDrvVersion, USHORT& usErrorCode) {
  return Forward(KEB_SIG, [&] { return g_SharedObject.VersionsGet(pszLibVersion, pszDrvVersion, usErrorCode); });
}

}  // extern "C"
