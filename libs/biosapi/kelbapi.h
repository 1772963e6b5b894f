/* Frozen: the exported interface; programs built against it must keep working (docs/CONVENTIONS.md). */
/* kelbapi: the BIOS services of this machine for management programs.
 *
 * Call Init() once per process before anything else; it returns TRUE when the
 * process is ready. Every other function returns TRUE on success and FALSE on
 * failure, and leaves the service status in its last parameter, the error
 * code: 0 on success, otherwise 1 for most failures, the driver's status or
 * the BIOS's error code. Output parameters are written only on success, except
 * that VersionsGet always writes the library version (and an empty driver
 * version on failure), FunctionListCheck always fills its buffer and
 * GetBootOrder keeps the entries the list held before. Buffers stay the
 * caller's. There is no closing function: the device is closed when the
 * library is unloaded.
 *
 * In C++ the error code is a USHORT& and the boot order functions take a
 * std::list; in C the error code is passed as a USHORT* and the boot order
 * functions are not available.
 *
 * Link with: pkg-config --cflags --libs kelbapi
 */
#ifndef KELBAPI_H
#define KELBAPI_H

#include "KebTypes.h"
#include "kelbapi_types.h"

/* Sizes of the caller's buffers for the services that take no size. */
#define KELBAPI_VERSION_TEXT_SIZE 13 /* a version text "nnnnnnnn.n.n" and its terminator */
#define KELBAPI_TOKEN_INFO_SIZE 9    /* NvramGetTokenInfo: a tokenInfo record */
#define KELBAPI_FLASH_INFO_BYTES 264 /* FlashInfoGet: bytes of tagFlashInfoItem written */
#define KELBAPI_SERVICE_ENTRY_SIZE 6 /* FunctionListCheck: "VRXBS" and its terminator */
#define KELBAPI_SERVICE_COUNT 9      /* FunctionListCheck: services checked at most */

/* Signatures of the BIOS services, for BapiSpecificErrorCode2Str. */
#define KELBAPI_SIG_VRXNV 0x5A584E56u /* NVRAM: images, media, tokens, defaults, NVE table, boot order */
#define KELBAPI_SIG_VRXQD 0x5A585144u /* power-off management */
#define KELBAPI_SIG_VRXAC 0x5A584143u /* TXT status */
#define KELBAPI_SIG_VRXBS 0x5A584253u /* image sizes, service check */
#define KELBAPI_SIG_VRXFA 0x5A584641u /* flash archive: image retrieval */
#define KELBAPI_SIG_VRXFI 0x5A584649u /* flash information */
#define KELBAPI_SIG_VRXFU 0x5A584655u /* flash update */
#define KELBAPI_SIG_VRXOD 0x5A584F44u /* OEM data */

#ifdef __cplusplus
#define KELBAPI_OUT(type) type&
extern "C" {
#else
#define KELBAPI_OUT(type) type*
#endif

BOOL Init(void);

/* BIOS flash image */
BOOL ImageInfoGet(ULONG* pulImageSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL ImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL SectorUpdate(UCHAR* pucData, ULONG ulSize, ULONG ulSector, BOOL fFlag, KELBAPI_OUT(USHORT) usErrorCode);

/* NVRAM image, media and checksum */
BOOL NvramImageInfoGet(ULONG* pulImageSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvramImageRetrieve(UCHAR* pucBuffer, ULONG ulSize, USHORT usMedia, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvMediaUpdate(UCHAR* pucData, ULONG ulSize, USHORT usMedia, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvChksumUpdate(USHORT usMedia, KELBAPI_OUT(USHORT) usErrorCode);

/* NVRAM tokens and defaults; pucInfo holds KELBAPI_TOKEN_INFO_SIZE bytes (a tokenInfo) */
BOOL NvramGetTokenInfo(ULONG ulToken, UCHAR* pucInfo, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvramReadTokenBitArray(ULONG ulToken, USHORT* pusValue, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvramReadTokenByteString(ULONG ulToken, UCHAR* pucBuffer, USHORT usSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL NvramWriteTokenBitArray(ULONG ulToken, USHORT usValue, KELBAPI_OUT(USHORT) usErrorCode);
BOOL LoadNVRamDefaults(unsigned short usParameter, KELBAPI_OUT(USHORT) usErrorCode);
BOOL GetNVETable(UCHAR* pucBuffer, ULONG ulSize, KELBAPI_OUT(USHORT) usErrorCode);

#ifdef __cplusplus
/* Boot order: GetBootOrder appends the entries to the list. */
BOOL GetBootOrder(BYTE byBootOrderType, BootOrderList* pList, USHORT& usErrorCode);
BOOL SetBootOrder(BYTE byBootOrderType, BootOrderList& list, USHORT& usErrorCode);
#endif

/* TXT status and power-off management (interval indexes count from 1) */
BOOL GetTXTStatus(KELBAPI_OUT(e_TxTStates) state, KELBAPI_OUT(USHORT) usErrorCode);
BOOL GetDormixDeviceInformation(tagBiosApiDormixGetDeviceInfo* pInfo, KELBAPI_OUT(USHORT) usErrorCode);
BOOL GetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                     KELBAPI_OUT(USHORT) usErrorCode);
BOOL SetDormixManageabilityIntervall(unsigned int uiIndex, tagBiosApiDormixManageabilityInterval* pInterval,
                                     KELBAPI_OUT(USHORT) usErrorCode);

/* OEM data */
BOOL GetOemDataInfo(ULONG* pulOemDataSize, ULONG* pulTmpBufferSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL OemDataRead(UCHAR* pucBuffer, ULONG ulSize, KELBAPI_OUT(USHORT) usErrorCode);
BOOL OemDataWrite(UCHAR* pucData, ULONG ulSize, ULONG ulTmpBufferSize, KELBAPI_OUT(USHORT) usErrorCode);

/* Flash information: pItems holds KELBAPI_FLASH_INFO_BYTES bytes */
BOOL FlashInfoGet(ULONG ulParam1, ULONG ulParam2, ULONG* pulCount, tagFlashInfoItem* pItems,
                  KELBAPI_OUT(USHORT) usErrorCode);

/* The BIOS services present, as KELBAPI_SERVICE_ENTRY_SIZE-byte entries ("VRXBS\0"),
 * then zeros up to ulSize. Always TRUE; the error code is the status of the last check. */
BOOL FunctionListCheck(char* pszList, ULONG ulSize, KELBAPI_OUT(USHORT) usErrorCode);
/* Library and driver version, "1.2.0"; each buffer holds KELBAPI_VERSION_TEXT_SIZE bytes.
 * Always TRUE; the error code is the status of the driver's version request. */
BOOL VersionsGet(char* pszLibVersion, char* pszDrvVersion, KELBAPI_OUT(USHORT) usErrorCode);

/* Fixed English texts of a BIOS answer: its general status, and an error code
 * of the service with the given signature ("VRXNV: Token not found"); an
 * unknown signature gives "Unknown signature". Never NULL. */
const char* BapiGeneralStatus2Str(unsigned char status);
const char* BapiSpecificErrorCode2Str(unsigned int signature, unsigned short code);

#ifdef __cplusplus
}
#endif
#undef KELBAPI_OUT

#endif
