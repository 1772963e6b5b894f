// The facade of the BIOS data library: one object per process (g_SharedObject)
// that loads the BIOS area through the BIOS data driver, loads the SMBIOS
// structure files, finds the firmware tables and indexes everything by id.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "CTInterface.h"
#include "KebTypes.h"

// One indexed object.
struct CIndexItem {
  int iId;      // the object id (the same as the index key)
  void* pData;  // into the BIOS area copy, or to an SMBIOS buffer
  int iValue;   // a byte of the object stored with it; not handed out
};

class CSharedObject {
 public:
  typedef std::multimap<int, CIndexItem> IndexMap;

  CSharedObject() = default;
  // Releases the SMBIOS buffers, the index and the frame's interface object
  // (which removes the start-up pipe if this process made it).
  ~CSharedObject();
  CSharedObject(const CSharedObject&) = delete;
  CSharedObject& operator=(const CSharedObject&) = delete;

  // The exported interface.
  BOOL Init();
  void* LinkData(int id, int* piIgnored);
  uint8_t* GetEFSegmentPtr(ULONG* pulEFSegSize);
  BOOL VersionsGet(char* szLibVer, char* szDevVer);

  // Loading and indexing.
  BOOL DataLoad();
  void IndexCreate();
  void IndexItemAdd(unsigned int id, int value, void* data);
  void* SmBiosDataLoad(const char* path);
  uint8_t* NvtFindToken(unsigned char* token);
  void SmBiosGetObjects();
  void NvtGetObjects();
  void MultiProGetObjects();
  void PcLockGetObjects();
  void BiosApiGetObjects();

  // Read-only views.
  const IndexMap& Index() const { return m_Index; }
  ULONG DriverVersion() const { return m_ulDrvVersion; }

 private:
  void TableScanAdd(const struct TableScan& scan);

  ULONG m_ulDrvVersion = 0;                               // 0 until loaded or when the request failed
  std::unique_ptr<uint8_t[]> m_pucBiosData;               // the BIOS area copy; null until loaded
  ULONG m_ulBiosDataSz = 0;                               // size of that copy; 0 while there is none
  IndexMap m_Index;                                       // several items may share an id
  std::list<std::unique_ptr<uint8_t[]>> m_SmBiosBuffers;  // every SMBIOS file loaded
  CTInterface<SHAREDINFO>* m_pInterface = nullptr;        // the frame's state; null until Init
};

// Library globals of keldata.
extern CSharedObject g_SharedObject;
extern const char g_szCfgFile[];
extern const char g_szFifoName[];

// Version the serving process publishes to clients.
constexpr uint32_t kKelDataPublishedVersion = 120;
// Library version, written by VersionsGet.
constexpr int kKelDataVersionMajor = 1, kKelDataVersionMinor = 2, kKelDataVersionPatch = 0;
