// The BIOS data library's loading and object index, through the simulated
// BIOS data driver: each case builds its own machine and its own facade object.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "keldata.h"
#include "keldata_fixture.h"
#include "keldata_object.h"

using namespace keldatatest;

namespace {

// Passing nullptr asks for no size. The result is the start of the library's copy of the BIOS
// area, and every offset in these tests is measured from it.
const uint8_t* Area(CSharedObject& lib) { return lib.GetEFSegmentPtr(nullptr); }

// Offset of an object in the BIOS area copy, or -1 when it is not there.
long OffsetOf(CSharedObject& lib, int id) {
  const uint8_t* p = static_cast<const uint8_t*>(lib.LinkData(id, nullptr));
  // For example, a PC lock placed at 0x10200 gives 0x10200.
  return p ? static_cast<long>(p - Area(lib)) : -1;
}

// Items under one id as (offset, value) pairs, in index order.
std::vector<std::pair<long, int>> Items(CSharedObject& lib, int id) {
  std::vector<std::pair<long, int>> out;
  // equal_range yields every item under the id. iValue is the revision byte for the scanned
  // tables, 0 for the two token strings, and 1 for SMBIOS objects.
  auto range = lib.Index().equal_range(id);
  for (auto it = range.first; it != range.second; ++it)
    out.push_back({static_cast<const uint8_t*>(it->second.pData) - Area(lib), it->second.iValue});
  return out;
}

// One table placed into an otherwise empty BIOS area, and where LinkData finds it.
struct TableCase {
  const char* what;
  std::function<void(BiosImage&)> place;
  int id;
  long offset;  // -1: not found
};

// Each case on a machine of its own; a table found never reaches past the area.
void ExpectTables(const std::vector<TableCase>& cases) {
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh image, machine and facade, so no table or index from an earlier case
    // can match.
    BiosImage image;
    c.place(image);
    Machine m(image);
    CSharedObject lib;
    long got = OffsetOf(lib, c.id);
    EXPECT_EQ(c.offset, got);
    if (got >= 0) {
      // KelDataObjectSize takes the length from the table's own bytes, so a found table must end
      // inside the 0x20000-byte area.
      EXPECT_LE(got + long(KelDataObjectSize(c.id, Area(lib) + got)), long(kAreaSize));
    }
  }
}

TEST(KelDataIndex, EveryIdOfAFullMachine) {
  BiosImage image;
  // The two token strings sit below 0x10000 and the tables from 0x10000 up. The PC locks are
  // placed in reverse order, yet the index lists 0x10200 first. The MP pointer at 0x10400 is
  // skipped, and the one at 0x10480 is found.
  image.Put(0x1000, "BCPNV ")
      .Put(0xFFFC, "$NVT")
      .BiosApi(0x10100, 0x12)
      .BiosApi(0x10180, 0x13)  // only the first BIOS API entry counts
      .PcLock(0x10300, 16, 4)
      .PcLock(0x10200, 16, 3)
      .Mp(0x10400, 1, 5, false)  // bad checksum: not indexed
      .Mp(0x10480, 1, 4);
  Machine m(image);
  // Each of the ten SMBIOS files holds one structure with two formatted bytes and one string.
  for (auto& t : kSmBiosTypes)
    m.SmBios(t.first, SmBiosStructure(uint8_t(t.first), "\x01\x02", {"Maker " + std::to_string(t.first)}));

  CSharedObject lib;
  struct Case {
    int id;
    long offset;
    std::vector<std::pair<long, int>> items;
  };
  // The scanned objects are under ids 10000 to 10004: BIOS API entry, PC lock, MP pointer, BCPNV
  // and $NVT.
  const Case tables[] = {
      {10000, 0x10100, {{0x10100, 0x12}}}, {10001, 0x10200, {{0x10200, 3}, {0x10300, 4}}},  // the lower address first
      {10002, 0x10480, {{0x10480, 4}}},    {10003, 0x1000, {{0x1000, 0}}},
      {10004, 0xFFFC, {{0xFFFC, 0}}},
  };
  for (const Case& c : tables) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.offset, OffsetOf(lib, c.id));
    EXPECT_EQ(c.items, Items(lib, c.id));
  }
  for (auto& t : kSmBiosTypes) {
    SCOPED_TRACE(t.second);
    std::string want = SmBiosStructure(uint8_t(t.first), "\x01\x02", {"Maker " + std::to_string(t.first)});
    const char* p = static_cast<const char*>(lib.LinkData(t.second, nullptr));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(want.size(), KelDataObjectSize(t.second, p));
    EXPECT_EQ(want, std::string(p, want.size()));
    // Each SMBIOS type yields exactly one item, with value 1.
    ASSERT_EQ(1u, lib.Index().count(t.second));
    EXPECT_EQ(1, lib.Index().find(t.second)->second.iValue);
  }
  // Ids 2 and -1 match nothing. The lookup for 2 leaves "Block 2 was not found" in the trace.
  EXPECT_EQ(nullptr, lib.LinkData(2, nullptr));
  EXPECT_EQ(nullptr, lib.LinkData(-1, nullptr));
  EXPECT_NE(std::string::npos, TraceFile::Get().SinceMark().find("Block 2 was not found"));
  // Every item carries its own id.
  for (auto& kv : lib.Index()) EXPECT_EQ(kv.first, kv.second.iId);
}

TEST(KelDataIndex, ScanRangesEndAtTheirLastOffsets) {
  // The BIOS API entry is found from 0x10000 up to 0x1FFE7. A PC lock of 7 bytes at 0x1FFF9 ends
  // on 0x1FFFF. An MP pointer of 16 bytes at 0x1FFEF ends on 0x1FFFF, while one at 0x1FFF0 would
  // need 0x20000. $NVT (4 bytes) and "BCPNV " (6 bytes) are found only when they end by 0x10000,
  // as at 0xFFFC and 0xFFFA, and $NVT is not found at 0x10000.
  ExpectTables({
      {"BIOS API entry at the first offset", [](BiosImage& i) { i.BiosApi(0x10000, 1); }, 10000, 0x10000},
      {"BIOS API entry below the F segment", [](BiosImage& i) { i.BiosApi(0xFFF0, 1); }, 10000, -1},
      {"BIOS API entry at the last offset", [](BiosImage& i) { i.BiosApi(0x1FFE7, 1); }, 10000, 0x1FFE7},
      {"BIOS API entry one byte beyond", [](BiosImage& i) { i.BiosApi(0x1FFE8, 1); }, 10000, -1},
      {"PC lock ending at the last byte", [](BiosImage& i) { i.PcLock(0x1FFF9, 7, 1); }, 10001, 0x1FFF9},
      {"PC lock too short for its revision byte",
       [](BiosImage& i) {
         // A PC lock's length must exceed 6, the offset of its revision byte. Likewise, the bare
         // signature at 0x1FFFB with length byte 5 is refused.
         i.Table(0x1FFFA, "CCXZ", 6, {{4, 6}}, 5);
       },
       10001, -1},
      {"PC lock signature at the last offset", [](BiosImage& i) { i.Put(0x1FFFB, "CCXZ").Byte(0x1FFFF, 5); }, 10001,
       -1},
      {"MP pointer at the last offset", [](BiosImage& i) { i.Mp(0x1FFEF, 1, 4); }, 10002, 0x1FFEF},
      {"MP pointer one byte beyond", [](BiosImage& i) { i.Mp(0x1FFF0, 1, 4); }, 10002, -1},
      {"$NVT at 0xFFFC", [](BiosImage& i) { i.Put(0xFFFC, "$NVT"); }, 10004, 0xFFFC},
      {"$NVT at 0xFFFD", [](BiosImage& i) { i.Put(0xFFFD, "$NVT"); }, 10004, -1},
      {"$NVT only in the F segment", [](BiosImage& i) { i.Put(0x10000, "$NVT"); }, 10004, -1},
      {"BCPNV at 0xFFFA", [](BiosImage& i) { i.Put(0xFFFA, "BCPNV "); }, 10003, 0xFFFA},
      {"BCPNV at 0xFFFB", [](BiosImage& i) { i.Put(0xFFFB, "BCPNV "); }, 10003, -1},
      {"BCPNV without its blank", [](BiosImage& i) { i.Put(0x100, "BCPNV!"); }, 10003, -1},
  });
}

TEST(KelDataIndex, TableLengthsAndChecksums) {
  // A 255-byte PC lock at 0x1FF00 ends on 0x1FFFF. A length of 0x20 at 0x1FFF0 would reach
  // 0x20010. 255 MP units are 4080 bytes, ending by 0x1FFF0 from 0x1F000. A length of zero and a
  // bad checksum are refused, and a bad entry does not stop the scan for a later good one.
  ExpectTables({
      {"PC lock of 255 bytes that fits", [](BiosImage& i) { i.PcLock(0x1FF00, 255, 1); }, 10001, 0x1FF00},
      {"PC lock whose length runs past the area", [](BiosImage& i) { i.Put(0x1FFF0, "CCXZ").Byte(0x1FFF4, 0x20); },
       10001, -1},
      {"PC lock of length 0", [](BiosImage& i) { i.Put(0x10000, "CCXZ"); }, 10001, -1},
      {"PC lock with a bad checksum", [](BiosImage& i) { i.PcLock(0x10000, 16, 1, false); }, 10001, -1},
      {"MP pointer of 255 units that fits", [](BiosImage& i) { i.Mp(0x1F000, 255, 4); }, 10002, 0x1F000},
      {"MP pointer of 255 units past the area", [](BiosImage& i) { i.Put(0x1FF00, "_MP_").Byte(0x1FF08, 255); }, 10002,
       -1},
      {"MP pointer of length 0", [](BiosImage& i) { i.Put(0x10000, "_MP_").Byte(0x10009, 4); }, 10002, -1},
      {"MP pointer with a bad checksum", [](BiosImage& i) { i.Mp(0x10000, 1, 4, false); }, 10002, -1},
      {"BIOS API entry with a bad checksum", [](BiosImage& i) { i.BiosApi(0x10000, 1, false); }, 10000, -1},
      {"BIOS API entry after a bad one", [](BiosImage& i) { i.BiosApi(0x10000, 1, false).BiosApi(0x10040, 2); }, 10000,
       0x10040},
  });
}

TEST(KelDataSmBios, MissingFilesLeaveOnlyTheirIdsOut) {
  BiosImage image;
  image.BiosApi(0x10100, 1).PcLock(0x10200, 16, 3).Mp(0x10400, 1, 4).Put(0x1000, "BCPNV ").Put(0x2000, "$NVT");
  Machine m(image);
  CSharedObject lib;
  // Missing SMBIOS files remove only their own ids. Every scanned table is still indexed, and the
  // trace names a missing file by path.
  for (auto& t : kSmBiosTypes) EXPECT_EQ(nullptr, lib.LinkData(t.second, nullptr)) << t.second;
  for (int id : {10000, 10001, 10002, 10003, 10004}) EXPECT_NE(nullptr, lib.LinkData(id, nullptr)) << id;
  EXPECT_NE(std::string::npos,
            TraceFile::Get().SinceMark().find("could not open '/proc/smbios/raw/188.0' for reading"));
}

TEST(KelDataSmBios, DamagedFilesAreRefused) {
  const std::string good = SmBiosStructure(1, "\x05", {"ok"});
  struct Case {
    const char* what;
    std::function<void(Machine&)> make;
    bool loaded;
    const char* trace;
  };
  // Type 0 gets the damaged file and type 1 a good one. The header is 4 bytes, with the formatted
  // length in byte 1. A 5-byte file with no terminating zeros, and a bare header, are both
  // accepted.
  const Case cases[] = {
      {"empty", [](Machine& m) { m.SmBios(0, ""); }, false, "holds no complete SMBIOS structure (0 bytes)"},
      {"shorter than the header", [](Machine& m) { m.SmBios(0, std::string("\0\4\0", 3)); }, false,
       "holds no complete SMBIOS structure (3 bytes)"},
      {"formatted length below the header", [](Machine& m) { m.SmBios(0, std::string("\0\3\0\0\0\0", 6)); }, false,
       "holds no complete SMBIOS structure"},
      {"formatted length past the file", [](Machine& m) { m.SmBios(0, std::string("\0\x20\0\0\0\0", 6)); }, false,
       "holds no complete SMBIOS structure"},
      {"a folder", [](Machine& m) { mkdir((m.RawDir() + "/0.0").c_str(), 0755); }, false, "is not a regular file"},
      {"a pipe", [](Machine& m) { mkfifo((m.RawDir() + "/0.0").c_str(), 0644); }, false, "is not a regular file"},
      {"larger than any structure", [](Machine& m) { m.SmBios(0, std::string(0x10000, '\x04')); }, false,
       "is too large for an SMBIOS structure (65536 bytes)"},
      {"no string set at all", [](Machine& m) { m.SmBios(0, std::string("\0\5\0\0\x41", 5)); }, true, ""},
      {"exactly the header", [](Machine& m) { m.SmBios(0, std::string("\0\4\0\0", 4)); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m(BiosImage{});
    c.make(m);
    m.SmBios(1, good);
    CSharedObject lib;
    const uint8_t* p = static_cast<const uint8_t*>(lib.LinkData(1, nullptr));
    EXPECT_EQ(c.loaded, p != nullptr);
    if (p) {
      // The object's own size never reaches past the file and its two zeros.
      struct stat st;
      ASSERT_EQ(0, stat((m.RawDir() + "/0.0").c_str(), &st));
      EXPECT_LE(KelDataObjectSize(1, p), size_t(st.st_size) + 2);
    }
    // For the accepted cases the expected text is empty, and find("") returns 0, so this check
    // passes for them.
    EXPECT_NE(std::string::npos, TraceFile::Get().SinceMark().find(c.trace));
    // The other files are loaded all the same.
    const char* system = static_cast<const char*>(lib.LinkData(11, nullptr));
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(good, std::string(system, good.size()));
  }
}

TEST(KelDataLoad, MissingDeviceIsTriedAgainOnEveryCall) {
  BiosImage image;
  image.PcLock(0x10200, 16, 3);
  Machine m(image, "missing = kebdata\n");
  m.SmBios(0, SmBiosStructure(0, "", {"fw"}));
  CSharedObject lib;
  // Without the device nothing is indexed and the trace shows status 8. GetEFSegmentPtr then turns
  // the 77 into 0. After the settings change, the next LinkData connects and loads, because the
  // failure is not kept.
  EXPECT_EQ(nullptr, lib.LinkData(1, nullptr));
  std::string trace = TraceFile::Get().SinceMark();
  EXPECT_NE(std::string::npos, trace.find("DRV_Connect failed"));
  EXPECT_NE(std::string::npos, trace.find("usStatus=8"));
  EXPECT_NE(std::string::npos, trace.find("Block 1 was not found"));
  ULONG size = 77;
  EXPECT_EQ(nullptr, lib.GetEFSegmentPtr(&size));
  EXPECT_EQ(0u, size);
  EXPECT_TRUE(lib.Index().empty());  // not even the SMBIOS file without the BIOS area

  m.Settings("");  // the device appears
  EXPECT_NE(nullptr, lib.LinkData(1, nullptr));
  EXPECT_EQ(0x10200, OffsetOf(lib, 10001));
}

TEST(KelDataLoad, FailedReadsLeaveNoCopyAndAreRetried) {
  struct Case {
    // With count=2, DataLoad fails once and the first GetEFSegmentPtr fails once more, returning
    // nullptr and size 0. GetEFSegmentPtr itself loads, so the second call is a third attempt and
    // succeeds with the full copy.
    const char* fault;  // each fails the first two loads
    const char* trace;
  };
  const Case cases[] = {
      {"fault = kebdata.read drv_status=11 count=2", "usStatus=11"},
      {"fault = kebdata.read errno=5 count=2", "IOCTL_DRV_BIOS_DATA_READ failed"},
      {"fault = kebdata.version errno=5 count=2", "DRV_Connect failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    BiosImage image;
    image.Put(0x1234, "area");
    Machine m(image, std::string(c.fault) + "\n");
    CSharedObject lib;
    EXPECT_EQ(FALSE, lib.DataLoad());
    EXPECT_NE(std::string::npos, TraceFile::Get().SinceMark().find(c.trace));
    ULONG size = 77;
    EXPECT_EQ(nullptr, lib.GetEFSegmentPtr(&size));
    EXPECT_EQ(0u, size) << "no size without a copy";
    const uint8_t* area = lib.GetEFSegmentPtr(&size);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(kAreaSize, size);
    EXPECT_EQ(0, std::memcmp(area, image.bytes.data(), kAreaSize));
  }
}

TEST(KelDataLoad, DataIsReadOnceAndPointersStay) {
  BiosImage image;
  image.PcLock(0x10200, 16, 3);
  Machine m(image);
  m.SmBios(0, SmBiosStructure(0, "", {"fw"}));
  CSharedObject lib;
  ASSERT_EQ(TRUE, lib.DataLoad());
  std::string trace = TraceFile::Get().SinceMark();
  const char* steps[] = {
      "DRV_Connect succeeded",    "Calling DRV_GetVersion(...)",         "after calling DRV_GetVersion(...)",
      "Calling DRV_BiosDataRead", "after calling DRV_BiosDataRead(...)", "ret=true"};
  size_t at = 0;
  for (const char* s : steps) {
    // Each search starts where the previous step was found, so the steps must appear in this
    // order.
    at = trace.find(s, at);
    EXPECT_NE(std::string::npos, at) << s;
  }
  void* smbios = lib.LinkData(1, nullptr);
  void* lock = lib.LinkData(10001, nullptr);
  uint8_t* area = lib.GetEFSegmentPtr(nullptr);
  ASSERT_NE(nullptr, smbios);
  m.Box().ClearLog();
  // The log is cleared and the SMBIOS file deleted. A second DataLoad then still succeeds, keeps
  // every pointer and sends no request, so a finished load is not repeated.
  unlink((m.RawDir() + "/0.0").c_str());
  EXPECT_EQ(TRUE, lib.DataLoad());  // a second load keeps the copy handed out
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(smbios, lib.LinkData(1, nullptr));
    EXPECT_EQ(lock, lib.LinkData(10001, nullptr));
    EXPECT_EQ(area, lib.GetEFSegmentPtr(nullptr));
  }
  EXPECT_TRUE(m.Box().Log().empty()) << "no driver request after the first load";
}

TEST(KelDataLoad, AnEmptyIndexIsBuiltAgain) {
  Machine m(BiosImage{});
  CSharedObject lib;
  // An empty area and no SMBIOS files leave the index empty. The next LinkData builds it again and
  // finds the file added afterwards.
  EXPECT_EQ(nullptr, lib.LinkData(1, nullptr));
  EXPECT_TRUE(lib.Index().empty());
  m.SmBios(0, SmBiosStructure(0, "", {"late"}));
  EXPECT_NE(nullptr, lib.LinkData(1, nullptr));
}

TEST(KelDataVersions, LibraryAndDriverTexts) {
  struct Case {
    const char* settings;
    const char* driver;
  };
  const Case cases[] = {
      {"data_driver_version = 120", "1.2.0"},
      {"data_driver_version = 7", "0.0.7"},
      {"data_driver_version = 1234", "12.3.4"},
      {"data_driver_version = 4294967295", "42949672.9.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Machine m(BiosImage{}, std::string(c.settings) + "\n");
    CSharedObject lib;
    char lib1[KELDATA_VERSION_TEXT_SIZE + 1], drv[KELDATA_VERSION_TEXT_SIZE + 1];
    std::memset(drv, 'x', sizeof drv);
    EXPECT_EQ(TRUE, lib.VersionsGet(lib1, drv));
    EXPECT_STREQ("1.2.0", lib1);
    // Before any load the driver text is 0.0.0. After DataLoad, 7 gives 0.0.7 and 4294967295 gives
    // 42949672.9.5.
    EXPECT_STREQ("0.0.0", drv) << "nothing is loaded for the versions";
    ASSERT_EQ(TRUE, lib.DataLoad());
    std::memset(drv, 'x', sizeof drv);
    EXPECT_EQ(TRUE, lib.VersionsGet(lib1, drv));
    EXPECT_STREQ(c.driver, drv);
    // The byte past KELDATA_VERSION_TEXT_SIZE keeps its 'x', so even the longest text stays within
    // that size.
    EXPECT_EQ('x', drv[KELDATA_VERSION_TEXT_SIZE]);
  }
  CSharedObject lib;
  char text[KELDATA_VERSION_TEXT_SIZE];
  // Either output pointer may be null, and the call still returns TRUE.
  EXPECT_EQ(TRUE, lib.VersionsGet(nullptr, text));
  EXPECT_EQ(TRUE, lib.VersionsGet(text, nullptr));
}

}  // namespace
