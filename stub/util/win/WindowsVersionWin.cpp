// Windows version facts from GetVersionEx, IsWow64Process and GetSystemMetrics.
#include <windows.h>

#include "util/win/SystemQueries.h"

namespace stub {

namespace {
// Asks for the extended record first. When the system rejects that size, it asks again with the
// short size, which leaves the product type and service pack fields zero. If both calls fail, the
// record stays all zero.
OSVERSIONINFOEXA VersionInfo() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    info = OSVERSIONINFOEXA{};  // very old systems know only the short record
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  }
  return info;
}
}  // namespace

// IsWow64Process is looked up once; where kernel32 lacks it, the result is false. The result is
// true only for a 32-bit process running under WOW64.
bool IsWindows64Bit() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  static const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64Process != nullptr && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool IsNtPlatform() { return VersionInfo().dwPlatformId == VER_PLATFORM_WIN32_NT; }

WindowsVersionFacts QueryWindowsVersionFacts() {
  const OSVERSIONINFOEXA info = VersionInfo();
  WindowsVersionFacts facts;
  // Any platform id other than the two older families counts as NT.
  facts.platform = info.dwPlatformId == VER_PLATFORM_WIN32s          ? WindowsPlatform::Win32s
                   : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? WindowsPlatform::Win9x
                                                                     : WindowsPlatform::NT;
  facts.major = info.dwMajorVersion;
  facts.minor = info.dwMinorVersion;
  facts.build = info.dwBuildNumber;
  facts.servicePack = info.szCSDVersion;
  facts.is64Bit = IsWindows64Bit();
  // A nonzero SM_SERVERR2 counts as a server. Otherwise the product type decides, and the short
  // record leaves it 0, which reads as not a server.
  facts.isServer = GetSystemMetrics(SM_SERVERR2) != 0 || info.wProductType == VER_NT_DOMAIN_CONTROLLER ||
                   info.wProductType == VER_NT_SERVER;
  return facts;
}

WindowsVersionName QueryWindowsVersion() { return NameWindowsVersion(QueryWindowsVersionFacts()); }

}  // namespace stub
