/* A management program in miniature: loads keldata.so. with dlopen, takes its
 * functions with dlsym and prints what they return, one line per command.
 *   keldata_probe LIBRARY init | versions | seg | link ID | ids | stat PATH | hold ...
 * "hold" prints "held" and waits for a line (or the end) on standard input:
 * the library stays loaded, a serving process keeps its pipe meanwhile. */
#include <dlfcn.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "keldata.h"

static PFN_KELDATA_INIT pInit;
static PFN_KELDATA_LINKDATA pLinkData;
static PFN_KELDATA_GETEFSEGMENTPTR pGetEFSegmentPtr;
static PFN_KELDATA_VERSIONSGET pVersionsGet;

/* Where an object lies: its offset in the BIOS area, or its SMBIOS type. */
static void PrintLink(int id) {
  const UCHAR* p = (const UCHAR*)pLinkData(id, NULL);
  ULONG size = 0;
  const UCHAR* area;
  if (!p) {
    printf("link %d null\n", id);
    return;
  }
  area = pGetEFSegmentPtr(&size);
  if (area && p >= area && p < area + size)
    printf("link %d area 0x%lx size %lu\n", id, (unsigned long)(p - area), (unsigned long)KelDataObjectSize(id, p));
  else
    printf("link %d smbios type %u size %lu\n", id, p[0], (unsigned long)KelDataObjectSize(id, p));
}

int main(int argc, char** argv) {
  static const int ids[] = {KELDATA_OBJECT_IDS};
  void* lib;
  int i;
  if (argc < 2) return 2;
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    printf("dlopen failed: %s\n", dlerror());
    return 1;
  }
  pInit = (PFN_KELDATA_INIT)dlsym(lib, "Init");
  pLinkData = (PFN_KELDATA_LINKDATA)dlsym(lib, "LinkData");
  pGetEFSegmentPtr = (PFN_KELDATA_GETEFSEGMENTPTR)dlsym(lib, "GetEFSegmentPtr");
  pVersionsGet = (PFN_KELDATA_VERSIONSGET)dlsym(lib, "VersionsGet");
  if (!pInit || !pLinkData || !pGetEFSegmentPtr || !pVersionsGet) {
    printf("dlsym failed\n");
    return 1;
  }
  for (i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "init")) {
      printf("init %d\n", pInit());
    } else if (!strcmp(argv[i], "versions")) {
      char libVer[KELDATA_VERSION_TEXT_SIZE], drvVer[KELDATA_VERSION_TEXT_SIZE];
      printf("versions %d %s %s\n", pVersionsGet(libVer, drvVer), libVer, drvVer);
    } else if (!strcmp(argv[i], "seg")) {
      ULONG size = 77;
      const UCHAR* area = pGetEFSegmentPtr(&size);
      printf("seg %s %lu\n", area ? "area" : "null", (unsigned long)size);
    } else if (!strcmp(argv[i], "link") && i + 1 < argc) {
      PrintLink(atoi(argv[++i]));
    } else if (!strcmp(argv[i], "stat") && i + 1 < argc) {
      struct stat st;
      if (lstat(argv[++i], &st) != 0)
        printf("stat none\n");
      else
        printf("stat %s %04o\n", S_ISFIFO(st.st_mode) ? "fifo" : "other", (unsigned)(st.st_mode & 07777));
    } else if (!strcmp(argv[i], "hold")) {
      int c;
      printf("held\n");
      fflush(stdout);
      while ((c = getchar()) != EOF && c != '\n') {
      }
    } else if (!strcmp(argv[i], "ids")) {
      size_t k;
      for (k = 0; k < sizeof ids / sizeof ids[0]; ++k) PrintLink(ids[k]);
    } else {
      printf("unknown command %s\n", argv[i]);
      return 2;
    }
  }
  fflush(stdout);
  dlclose(lib);
  return 0;
}
