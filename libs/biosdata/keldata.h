/* Frozen: the exported interface; programs built against it must keep working (docs/CONVENTIONS.md). */
/* keldata: read access to the machine's BIOS data area (physical 0xE0000 to
 * 0xFFFFF), to selected SMBIOS structures and to the firmware tables found in
 * them, each by a numeric object id.
 *
 * Call Init once per process, then LinkData(id, NULL) for a pointer to an
 * object, or GetEFSegmentPtr for the whole BIOS area. The data is read once
 * per process (retried while it is missing) and never written back; every
 * pointer handed out stays valid until the process ends. The library keeps no
 * lock: the first call that loads the data must finish before other threads
 * use the library.
 *
 * kelbapi exports functions of the same names (Init, VersionsGet): a program
 * that uses both libraries loads them with dlopen and takes each function
 * with dlsym through the pointer types below. Define KELDATA_NO_PROTOTYPES
 * before including this file to get the types and ids without prototypes. */
#ifndef KELDATA_H
#define KELDATA_H

#include <stddef.h>
#include <stdint.h>

#include "KebTypes.h" /* BOOL, USHORT, ULONG, UCHAR (the same as kelbapi's) */

/* The soname, for dlopen. */
#define KELDATA_SONAME "keldata.so."

/* The BIOS area as GetEFSegmentPtr hands it out: offset 0 is physical
 * 0xE0000, offset 0x10000 is 0xF0000, offset 0x1FFFF is 0xFFFFF. */
#define KELDATA_BIOS_AREA_BASE 0xE0000u
#define KELDATA_BIOS_AREA_SIZE 0x20000u

/* Room VersionsGet needs in each buffer: the longest text and its terminator. */
#define KELDATA_VERSION_TEXT_SIZE 13

/* Object ids. An SMBIOS object is the content of "/proc/smbios/raw/TYPE.0";
 * the others are tables found in the BIOS area (pointers into it). */
enum KelDataObjectId {
  KELDATA_ID_SMBIOS_BIOS = 1,       /* SMBIOS type 0, BIOS Information */
  KELDATA_ID_SMBIOS_SYSTEM = 11,    /* SMBIOS type 1, System Information */
  KELDATA_ID_SMBIOS_BASEBOARD = 21, /* SMBIOS type 2, Baseboard Information */
  KELDATA_ID_SMBIOS_ENCLOSURE = 31, /* SMBIOS type 3, System Enclosure */
  KELDATA_ID_SMBIOS_OEM_130 = 1300, /* SMBIOS OEM types */
  KELDATA_ID_SMBIOS_OEM_131 = 1310,
  KELDATA_ID_SMBIOS_OEM_176 = 1760,
  KELDATA_ID_SMBIOS_OEM_177 = 1770,
  KELDATA_ID_SMBIOS_OEM_185 = 1850,
  KELDATA_ID_SMBIOS_OEM_188 = 1880,
  KELDATA_ID_BIOS_API_ENTRY = 10000,      /* BIOS API entry structure, 20 bytes */
  KELDATA_ID_PC_LOCK = 10001,             /* PC lock structure (the first of them) */
  KELDATA_ID_MP_FLOATING_POINTER = 10002, /* multiprocessor floating pointer */
  KELDATA_ID_NVT_BCPNV = 10003,           /* NVRAM token table "BCPNV " */
  KELDATA_ID_NVT_DOLLAR = 10004           /* NVRAM token table "$NVT" */
};

/* Every object id in ascending order: int ids[] = {KELDATA_OBJECT_IDS}; */
#define KELDATA_OBJECT_IDS 1, 11, 21, 31, 1300, 1310, 1760, 1770, 1850, 1880, 10000, 10001, 10002, 10003, 10004

/* Highest SMBIOS object id. */
#define KELDATA_ID_SMBIOS_LAST 1880

#define KELDATA_BIOS_API_ENTRY_SIZE 20
#define KELDATA_MP_UNIT_SIZE 16

#pragma pack(push, 1)
/* Start of every SMBIOS object: the formatted area of ucLength bytes (this
 * header included) is followed by the string set, which ends with two zero
 * bytes. The library hands out only files that hold at least this header and
 * whose ucLength fits the file, and keeps two zero bytes behind each. */
typedef struct tagKelSmBiosHeader {
  UCHAR ucType;
  UCHAR ucLength;
  USHORT usHandle;
} tagKelSmBiosHeader;

/* Start of the BIOS API entry structure (always 20 bytes) and of a PC lock
 * structure (ucLength bytes, at least 7). Each sums to 0 modulo 256. */
typedef struct tagKelTableHeader {
  UCHAR aucSignature[4]; /* "SBXZ" (BIOS API entry) or "CCXZ" (PC lock) */
  UCHAR ucLength;        /* length of a PC lock structure */
  UCHAR ucReserved;
  UCHAR ucRevision;
} tagKelTableHeader;

/* Multiprocessor floating pointer: 16 * ucLength bytes summing to 0. */
typedef struct tagKelMpFloatingPointer {
  UCHAR aucSignature[4]; /* "_MP_" */
  ULONG ulConfigTable;   /* physical address of the configuration table, or 0 */
  UCHAR ucLength;        /* in 16-byte units */
  UCHAR ucSpecRevision;
  UCHAR ucChecksum;
  UCHAR aucFeatures[5];
} tagKelMpFloatingPointer;
#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of an object that LinkData returned for `id`, as far as the object
 * itself tells: an SMBIOS structure with its string set, the length of a BIOS
 * area table. Of the NVRAM token tables only the signature is known (6 and 4
 * bytes); their data runs on within the BIOS area. 0 for NULL or an unknown id. */
static inline size_t KelDataObjectSize(int id, const void* object) {
  const UCHAR* p = (const UCHAR*)object;
  size_t n;
  if (!p) return 0;
  if (id >= KELDATA_ID_SMBIOS_BIOS && id <= KELDATA_ID_SMBIOS_LAST) {
    n = p[1];
    while (p[n] != 0 || p[n + 1] != 0) ++n;
    return n + 2;
  }
  switch (id) {
    case KELDATA_ID_BIOS_API_ENTRY:
      return KELDATA_BIOS_API_ENTRY_SIZE;
    case KELDATA_ID_PC_LOCK:
      return p[4];
    case KELDATA_ID_MP_FLOATING_POINTER:
      return (size_t)p[8] * KELDATA_MP_UNIT_SIZE;
    case KELDATA_ID_NVT_BCPNV:
      return 6;
    case KELDATA_ID_NVT_DOLLAR:
      return 4;
    default:
      return 0;
  }
}

/* Exported functions, and their types for dlsym. */
typedef BOOL (*PFN_KELDATA_INIT)(void);
typedef void* (*PFN_KELDATA_LINKDATA)(int id, int* piIgnored);
typedef uint8_t* (*PFN_KELDATA_GETEFSEGMENTPTR)(ULONG* pulEFSegSize);
typedef BOOL (*PFN_KELDATA_VERSIONSGET)(char* szLibVer, char* szDevVer);

#ifndef KELDATA_NO_PROTOTYPES
/* Start-up: TRUE when this process took a role and, as the serving process,
 * loaded the BIOS area. */
BOOL Init(void);
/* The first object indexed under `id`, or NULL. piIgnored is neither read nor written. */
void* LinkData(int id, int* piIgnored);
/* The 128 KiB copy of the BIOS area, or NULL while it cannot be read; its size
 * through pulEFSegSize when that is not NULL (0 while there is no copy). */
uint8_t* GetEFSegmentPtr(ULONG* pulEFSegSize);
/* Library version ("1.2.0") and driver version ("0.0.0" before the data was
 * loaded); each buffer needs KELDATA_VERSION_TEXT_SIZE bytes. Always TRUE. */
BOOL VersionsGet(char* szLibVer, char* szDevVer);
#endif

#ifdef __cplusplus
}
#endif

#endif /* KELDATA_H */
