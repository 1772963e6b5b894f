/*
 * Checks stub::NameWindowsVersion, which maps platform, version numbers, build and 64-bit/server
 * flags to a version text, a short name and a bit value. It also checks stub::WindowsVersionKey,
 * which picks the registry key by platform. Each table row is copied into a fresh
 * WindowsVersionFacts with a fixed service pack. The result is compared field by field, and each
 * failure is labelled with a readable description of the row.
 */
#include <gtest/gtest.h>

#include "util/WindowsVersion.h"

namespace {

using stub::WindowsPlatform;

// One table row: the inputs given to NameWindowsVersion, then the expected version text, name and
// bit.
struct VersionCase {
  WindowsPlatform platform;
  unsigned major, minor, build;
  bool is64Bit, isServer;
  const char* version;
  const char* name;
  std::uint32_t bit;
};

// On 9x only the low word of the build counts: 0x04000BB8 keeps 0x0BB8 = 3000 and is named ME with
// version "4.90". An unknown 9x minor (4.20) gives "9x" with the same bit 1 as 95. NT 10.0 gives
// "NTx" with bit 8, shared with NT 4.0, whatever the flags. A 32-bit 6.1 server stays "7", and a
// 5.2 server stays "2003" or "XP.64" because those versions have no server row.
TEST(WindowsVersionTable, EveryRowLaterRowsOverride) {
  using P = WindowsPlatform;
  const VersionCase cases[] = {
      {P::Win32s, 1, 30, 0, false, false, "1.30", "32S", 0},
      {P::Win9x, 4, 0, 950, false, false, "4.0", "95", 1},
      {P::Win9x, 4, 10, 2222, false, false, "4.10", "98", 2},
      // Windows ME reports 4.10 with build 3000 (the high word of a 9x build is not counted).
      {P::Win9x, 4, 10, 0x04000BB8, false, false, "4.90", "ME", 4},
      {P::Win9x, 4, 90, 3000, false, false, "4.90", "ME", 4},
      {P::Win9x, 4, 20, 0, false, false, "4.20", "9x", 1},
      {P::NT, 4, 0, 1381, false, false, "4.0", "NT", 8},
      {P::NT, 5, 0, 2195, false, false, "5.0", "2000", 16},
      {P::NT, 5, 1, 2600, false, false, "5.1", "XP", 32},
      {P::NT, 5, 2, 3790, false, false, "5.2", "2003", 64},
      {P::NT, 6, 0, 6002, false, false, "6.0", "Vista", 128},
      {P::NT, 6, 1, 7601, false, false, "6.1", "7", 1024},
      {P::NT, 6, 2, 9200, false, false, "6.2", "8", 32768},
      {P::NT, 6, 3, 9600, false, false, "6.3", "8.1", 262144},
      {P::NT, 10, 0, 19045, false, false, "10.0", "NTx", 8},
      {P::NT, 10, 0, 19045, true, true, "10.0", "NTx", 8},
      // 64-bit rows override the plain ones.
      {P::NT, 5, 2, 3790, true, false, "5.2", "XP.64", 256},
      {P::NT, 6, 0, 6002, true, false, "6.0", "Vista.64", 512},
      {P::NT, 6, 1, 7601, true, false, "6.1", "7.64", 2048},
      {P::NT, 6, 2, 9200, true, false, "6.2", "8.64", 65536},
      {P::NT, 6, 3, 9600, true, false, "6.3", "8.1.64", 524288},
      // Server rows override the 64-bit ones; a 32-bit server has a row for 6.0 only.
      {P::NT, 6, 0, 6002, true, true, "6.0", "2008.64", 8192},
      {P::NT, 6, 1, 7601, true, true, "6.1", "2008R2.64", 16384},
      {P::NT, 6, 2, 9200, true, true, "6.2", "2012.64", 131072},
      {P::NT, 6, 3, 9600, true, true, "6.3", "2012R2.64", 1048576},
      {P::NT, 6, 0, 6002, false, true, "6.0", "2008", 4096},
      {P::NT, 6, 1, 7601, false, true, "6.1", "7", 1024},
      {P::NT, 5, 2, 3790, true, true, "5.2", "XP.64", 256},
      {P::NT, 5, 2, 3790, false, true, "5.2", "2003", 64},
  };
  for (const VersionCase& c : cases) {
    stub::WindowsVersionFacts facts;
    facts.platform = c.platform;
    facts.major = c.major;
    facts.minor = c.minor;
    facts.build = c.build;
    facts.is64Bit = c.is64Bit;
    facts.isServer = c.isServer;
    // The service pack is expected back unchanged in every row.
    facts.servicePack = "Service Pack 1";
    const stub::WindowsVersionName got = stub::NameWindowsVersion(facts);
    // The label rebuilds the inputs, e.g. "6.1 build 7601 64-bit server".
    const std::string what = std::string(c.version) + " build " + std::to_string(c.build) +
                             (c.is64Bit ? " 64-bit" : "") + (c.isServer ? " server" : "");
    EXPECT_EQ(got.version, c.version) << what;
    EXPECT_EQ(got.name, c.name) << what;
    EXPECT_EQ(got.bit, c.bit) << what;
    EXPECT_EQ(got.servicePack, "Service Pack 1") << what;
  }
}

// true selects the key under "Windows NT", false the plain "Windows" key.
TEST(WindowsVersionTable, VersionKeyNamesWindowsNtOnNtSystems) {
  EXPECT_EQ(stub::WindowsVersionKey(true), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  EXPECT_EQ(stub::WindowsVersionKey(false), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
}

}  // namespace
