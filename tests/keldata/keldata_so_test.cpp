// keldata.so. as a management program sees it: its exported names and soname,
// and the library loaded with dlopen in a separate process on a simulated machine.
#include <stdio.h>

#include <set>
#include <sstream>
#include <string>

#include "keldata_fixture.h"

using namespace keldatatest;

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Probe(const std::string& commands) {
  return Output(std::string(KELDATA_PROBE) + " " + KELDATA_SO + " " + commands + " 2>&1");
}

TEST(KelDataLibrary, ExportsOnlyItsInterface) {
  EXPECT_NE(std::string::npos, Output(std::string(KEB_READELF) + " -d " + KELDATA_SO).find("Library soname: [keldata.so.]"));
  std::istringstream names(Output(std::string(KEB_NM) + " -D --defined-only " + KELDATA_SO));
  std::set<std::string> plain;
  std::string address, type, name;
  int mangled = 0;
  while (names >> address >> type >> name) {
    if (name.compare(0, 2, "_Z") == 0) {
      ++mangled;
      for (const char* hidden : {"CSharedObject", "ScanTables", "NvtFind", "CIndexItem"})
        EXPECT_EQ(std::string::npos, name.find(hidden)) << name;
    } else {
      plain.insert(name);
    }
  }
  // The four functions with C linkage and the support library's data objects.
  const std::set<std::string> want = {"GetEFSegmentPtr", "Init",    "LinkData", "VersionsGet",
                                      "afxPchNil",       "g_szMscSpaces", "g_trc"};
  EXPECT_EQ(want, plain);
  EXPECT_GT(mangled, 100) << "the support classes are exported for callers";
}

TEST(KelDataLibrary, ServesEveryIdToAProgram) {
  BiosImage image;
  image.Put(0x1000, "BCPNV ").Put(0xFFFC, "$NVT").BiosApi(0x10100, 1).PcLock(0x10200, 16, 3).PcLock(0x10300, 24, 3)
      .Mp(0x10400, 1, 4, false);
  Machine m(image, "data_driver_version = 120\n");
  m.SmBios(0, SmBiosStructure(0, "\x01\x02", {"fw"}));
  m.SmBios(130, SmBiosStructure(130, "", {}));
  std::string out = Probe("versions init versions seg ids");
  EXPECT_EQ("versions 1 1.2.0 0.0.0\n"
            "init 1\n"
            "versions 1 1.2.0 1.2.0\n"
            "seg area 131072\n"
            "link 1 smbios type 0 size 10\n"
            "link 11 null\n"
            "link 21 null\n"
            "link 31 null\n"
            "link 1300 smbios type 130 size 6\n"
            "link 1310 null\n"
            "link 1760 null\n"
            "link 1770 null\n"
            "link 1850 null\n"
            "link 1880 null\n"
            "link 10000 area 0x10100 size 20\n"
            "link 10001 area 0x10200 size 16\n"
            "link 10002 null\n"
            "link 10003 area 0x1000 size 6\n"
            "link 10004 area 0xfffc size 4\n",
            out);
}

TEST(KelDataLibrary, WithoutTheDeviceEverythingIsNull) {
  Machine m(BiosImage{}, "missing = kebdata\n");
  m.SmBios(0, SmBiosStructure(0, "", {"fw"}));
  EXPECT_EQ("init 0\nseg null 0\nlink 1 null\nversions 1 1.2.0 0.0.0\n", Probe("init seg link 1 versions"));
}

}  // namespace
