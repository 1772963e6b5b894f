// The exported functions of the BIOS data library and its globals. Each
// exported function forwards to the same-named member of g_SharedObject.
#include "keldata.h"

#include "keldata_object.h"

CSharedObject g_SharedObject;
const char g_szCfgFile[] = "keldata.ini";
const char g_szFifoName[] = "/tmp/421f14d8_4148_44a3_9329_97ec6ad7cc7e.sync";

extern "C" {

BOOL Init(void) { return g_SharedObject.Init(); }

void* LinkData(int id, int* piIgnored) { return g_SharedObject.LinkData(id, piIgnored); }

uint8_t* GetEFSegmentPtr(ULONG* pulEFSegSize) { return g_SharedObject.GetEFSegmentPtr(pulEFSegSize); }

BOOL VersionsGet(char* szLibVer, char* szDevVer) { return g_SharedObject.VersionsGet(szLibVer, szDevVer); }

}  // extern "C"
