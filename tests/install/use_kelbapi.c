/* A C program built against the installed kelbapi with pkg-config: it
   initialises the library and uses a few services of the simulated machine. */
#include <stdio.h>
#include <string.h>

#include <kelbapi.h>

#include "expect.h"

int main(void) {
  /* err starts at 0xBEEF so that each "err == 0" check shows the call wrote the code itself rather
     than leaving a zero that was already there. */
  USHORT err = 0xBEEF;
  expect(Init() == TRUE, "Init");

  /* The texts are printed before they are compared, so a failed "version texts" check still shows
     what the library reported. */
  char lib[KELBAPI_VERSION_TEXT_SIZE], drv[KELBAPI_VERSION_TEXT_SIZE];
  expect(VersionsGet(lib, drv, &err) == TRUE && err == 0, "VersionsGet");
  printf("versions: library %s, driver %s\n", lib, drv);
  expect(strcmp(lib, "1.2.0") == 0 && strcmp(drv, "1.2.0") == 0, "version texts");

  ULONG size = 0;
  expect(ImageInfoGet(&size, &err) == TRUE && err == 0 && size == 65536, "ImageInfoGet");

  USHORT value = 0;
  /* Token 0x10 reads 5 on the simulated machine, while token 0x99 must make the call return FALSE
     with a non-zero error code. */
  expect(NvramReadTokenBitArray(0x10, &value, &err) == TRUE && value == 5, "NvramReadTokenBitArray");
  expect(NvramReadTokenBitArray(0x99, &value, &err) == FALSE && err != 0, "an unknown token fails");

  e_TxTStates txt = TXT_STATE_ON;
  expect(GetTXTStatus(&txt, &err) == TRUE && txt == TXT_STATE_OFF, "GetTXTStatus");

  /* Entry k of the list starts at list + k * KELBAPI_SERVICE_ENTRY_SIZE, so the second comparison
     reads the ninth entry (k = 8). */
  char list[KELBAPI_SERVICE_COUNT * KELBAPI_SERVICE_ENTRY_SIZE];
  expect(FunctionListCheck(list, sizeof list, &err) == TRUE && err == 0, "FunctionListCheck");
  expect(strcmp(list, "VRXBS") == 0 && strcmp(list + 8 * KELBAPI_SERVICE_ENTRY_SIZE, "VRXQD") == 0, "service list");

  tokenInfo info;
  expect(NvramGetTokenInfo(0x20, (UCHAR*)&info, &err) == TRUE && info.ucByteString != 0, "NvramGetTokenInfo");

  printf("%s\n", failures ? "use_kelbapi: failed" : "use_kelbapi: ok");
  /* The exit code is 1 when any check failed. */
  return failures ? 1 : 0;
}
