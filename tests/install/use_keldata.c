/* A C program built against the installed keldata with pkg-config: it
   initialises the library and fetches objects of the simulated machine. */
#include <stdio.h>
#include <string.h>

#include <keldata.h>

#include "expect.h"

int main(void) {
  char lib[KELDATA_VERSION_TEXT_SIZE], drv[KELDATA_VERSION_TEXT_SIZE];
  const UCHAR* area;
  const tagKelSmBiosHeader* bios;
  const tagKelTableHeader* lock;
  ULONG size = 0;

  expect(Init() == TRUE, "Init");
  expect(VersionsGet(lib, drv) == TRUE, "VersionsGet");
  printf("versions: library %s, driver %s\n", lib, drv);
  expect(strcmp(lib, "1.2.0") == 0 && strcmp(drv, "1.2.0") == 0, "version texts");

  /* GetEFSegmentPtr returns the start of the BIOS area and writes its length into size. */
  area = GetEFSegmentPtr(&size);
  expect(area != NULL && size == KELDATA_BIOS_AREA_SIZE, "GetEFSegmentPtr");

  /* The object's size must exceed its formatted length ucLength, so KelDataObjectSize counts what
     follows the formatted part as well. */
  bios = (const tagKelSmBiosHeader*)LinkData(KELDATA_ID_SMBIOS_BIOS, NULL);
  expect(bios != NULL && bios->ucType == 0 && KelDataObjectSize(KELDATA_ID_SMBIOS_BIOS, bios) > bios->ucLength,
         "SMBIOS BIOS Information");

  /* The table must lie strictly inside the area returned above, which shows that LinkData hands
     out a pointer into that area. */
  lock = (const tagKelTableHeader*)LinkData(KELDATA_ID_PC_LOCK, NULL);
  expect(lock != NULL && memcmp(lock->aucSignature, "CCXZ", 4) == 0 && (const UCHAR*)lock > area &&
             (const UCHAR*)lock < area + size,
         "PC lock structure in the BIOS area");
  /* An id the simulated machine does not hold gives NULL. */
  expect(LinkData(KELDATA_ID_SMBIOS_OEM_188, NULL) == NULL, "an absent SMBIOS type");

  printf("%s\n", failures ? "use_keldata: failed" : "use_keldata: ok");
  return failures ? 1 : 0;
}
