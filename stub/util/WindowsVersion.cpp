/*
 * Turns the platform, version numbers and 64-bit and server flags a system reports into a short
 * name and a bit value taken from a fixed table. The loop visits every row, and each matching row
 * overwrites the name and bit found so far, so table order decides the result: conditional 64-bit
 * and server rows come after the plain rows and win over them. A platform's "other" row matches
 * only versions that no plain row of that platform lists. No state is kept.
 */
#include "util/WindowsVersion.h"

namespace stub {

namespace {

constexpr int kAnyVersion = -1;    // the row matches every version of its platform
constexpr int kOtherVersion = -2;  // the row matches versions no plain row of its platform lists

// An extra requirement on the facts that a row adds to its version match.
enum class Condition { None, Is64Bit, Server64Bit, Server32Bit };

// When major is kAnyVersion or kOtherVersion, minor is not looked at.
struct VersionRow {
  WindowsPlatform platform;
  int major, minor;
  Condition condition;
  const char* name;
  std::uint32_t bit;
};

using P = WindowsPlatform;
using C = Condition;

// Example: NT 6.1 on 64-bit server matches "7", then "7.64", then "2008R2.64", which is the result
// with bit 16384; NT 10.0 matches only "NTx" with bit 8.
const VersionRow kVersionTable[] = {
    {P::Win32s, kAnyVersion, 0, C::None, "32S", 0},
    {P::Win9x, 4, 0, C::None, "95", 1},
    {P::Win9x, 4, 10, C::None, "98", 2},
    {P::Win9x, 4, 90, C::None, "ME", 4},
    {P::Win9x, kOtherVersion, 0, C::None, "9x", 1},
    {P::NT, 4, 0, C::None, "NT", 8},
    {P::NT, 5, 0, C::None, "2000", 16},
    {P::NT, 5, 1, C::None, "XP", 32},
    {P::NT, 5, 2, C::None, "2003", 64},
    {P::NT, 6, 0, C::None, "Vista", 128},
    {P::NT, 6, 1, C::None, "7", 1024},
    {P::NT, 6, 2, C::None, "8", 32768},
    {P::NT, 6, 3, C::None, "8.1", 262144},
    {P::NT, kOtherVersion, 0, C::None, "NTx", 8},
    {P::NT, 5, 2, C::Is64Bit, "XP.64", 256},
    {P::NT, 6, 0, C::Is64Bit, "Vista.64", 512},
    {P::NT, 6, 1, C::Is64Bit, "7.64", 2048},
    {P::NT, 6, 2, C::Is64Bit, "8.64", 65536},
    {P::NT, 6, 3, C::Is64Bit, "8.1.64", 524288},
    {P::NT, 6, 0, C::Server64Bit, "2008.64", 8192},
    {P::NT, 6, 1, C::Server64Bit, "2008R2.64", 16384},
    {P::NT, 6, 2, C::Server64Bit, "2012.64", 131072},
    {P::NT, 6, 3, C::Server64Bit, "2012R2.64", 1048576},
    {P::NT, 6, 0, C::Server32Bit, "2008", 4096},
};

// The marker rows (negative major) never match here; the check comes before the unsigned cast.
bool SameVersion(const VersionRow& row, unsigned major, unsigned minor) {
  return row.major >= 0 && static_cast<unsigned>(row.major) == major && static_cast<unsigned>(row.minor) == minor;
}

// Whether a plain row of the platform names this version (so its "other" row stays out).
bool IsListed(WindowsPlatform platform, unsigned major, unsigned minor) {
  for (const VersionRow& row : kVersionTable)
    if (row.platform == platform && row.condition == C::None && SameVersion(row, major, minor)) return true;
  return false;
}

bool ConditionHolds(Condition condition, const WindowsVersionFacts& facts) {
  switch (condition) {
    case C::None:
      return true;
    case C::Is64Bit:
      return facts.is64Bit;
    case C::Server64Bit:
      return facts.isServer && facts.is64Bit;
    case C::Server32Bit:
      return facts.isServer && !facts.is64Bit;
  }
  return false;
}

}  // namespace

// The version string, the listed flag and every row test use the adjusted minor, so 4.10 with
// build 3000 gives "4.90" and the row "ME".
WindowsVersionName NameWindowsVersion(const WindowsVersionFacts& facts) {
  unsigned major = facts.major, minor = facts.minor;
  // Windows ME reports itself as 4.10 with build 3000.
  if (facts.platform == P::Win9x && major == 4 && minor == 10 && (facts.build & 0xFFFFu) == 3000) minor = 90;

  WindowsVersionName result;
  result.version = std::to_string(major) + "." + std::to_string(minor);
  result.servicePack = facts.servicePack;
  result.build = facts.platform == P::Win9x ? (facts.build & 0xFFFFu) : facts.build;
  const bool listed = IsListed(facts.platform, major, minor);
  // When no row matches, name stays empty and bit stays 0.
  for (const VersionRow& row : kVersionTable) {
    if (row.platform != facts.platform || !ConditionHolds(row.condition, facts)) continue;
    const bool versionMatches =
        row.major == kAnyVersion || (row.major == kOtherVersion && !listed) || SameVersion(row, major, minor);
    if (!versionMatches) continue;
    result.name = row.name;
    result.bit = row.bit;
  }
  return result;
}

// Only builds the key text; the registry is not touched.
std::string WindowsVersionKey(bool isNt) {
  return std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\") + (isNt ? "Windows NT" : "Windows") +
         "\\CurrentVersion";
}

}  // namespace stub
