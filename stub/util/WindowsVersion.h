// Naming the running Windows version: the version table that turns what GetVersionEx
// reports into a short name ("XP", "7.64", "2008R2.64", ...) and a bit value, and the
// registry key that holds the version's registration data.
#pragma once
#include <cstdint>
#include <string>

namespace stub {

enum class WindowsPlatform { Win32s, Win9x, NT };

// What the system reports about itself.
struct WindowsVersionFacts {
  WindowsPlatform platform = WindowsPlatform::NT;
  unsigned major = 0, minor = 0;
  unsigned build = 0;       // the build number (9x systems: its low 16 bits count)
  std::string servicePack;  // "Service Pack 1", or empty
  bool is64Bit = false;     // 64-bit Windows (the stub itself runs as a 32-bit program)
  bool isServer = false;    // SM_SERVERR2, or product type domain controller or server
};

struct WindowsVersionName {
  std::string version;  // "major.minor" (9x build 3000 reads as "4.90")
  std::string name;     // "" when no row of the table matches
  std::uint32_t bit = 0;
  std::string servicePack;
  unsigned build = 0;
};

// Walks the version table; later rows override earlier ones when they match.
WindowsVersionName NameWindowsVersion(const WindowsVersionFacts& facts);

// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion", with "Windows NT" in
// place of "Windows" on NT systems.
std::string WindowsVersionKey(bool isNt);

}  // namespace stub
