/*
 * Implements the portable HostSystem interface on the running Windows system. Most methods forward
 * to the stub's Win32 queries for folders, the registry and the version; the rest call the Win32
 * API directly for names, full paths, DBCS lead bytes and ini files. SystemHost keeps one
 * WindowsHost in a function-local static. StubPathVariables builds its single PathVariables on
 * that host at first use, so the host always exists first. The shell-folder functions are bound by
 * name from system-folder DLLs on their first call and kept for the whole process. Failures give
 * empty text or false, except FullPathName, which gives back the path unchanged.
 */
#include "util/win/HostSystemWin.h"

#include <windows.h>

#include <vector>

#include "core/CommandLine.h"
#include "util/PathText.h"
#include "util/win/SystemLibrary.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// The buffer size passed to GetPrivateProfileStringA, NUL included, so at most 10,240 characters
// of a value come back.
constexpr DWORD kProfileValueLimit = 10241;  // characters read from an ini file at most
// Buffer for the shell folder lookups, larger than the MAX_PATH characters they may write.
constexpr DWORD kShellPathBuffer = 1025;

using SHGetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
using SHGetSpecialFolderPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);

// Bound by name at run time, from the system folder only: either library may be missing
// on old systems.
template <typename Function>
Function LibraryFunction(const char* library, const char* name) {
  // The module reference is kept, not freed, so the returned pointer stays callable. The result is
  // null when either the library or the entry is missing.
  return ModuleFunction<Function>(LoadSystemLibrary(library), name);
}

// GetUserNameA and GetComputerNameA both take a buffer and an in/out size. A name that does not
// fit in 512 bytes, or any failure, gives empty text.
std::string NameFrom(BOOL(WINAPI* query)(LPSTR, LPDWORD)) {
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  return query(buffer, &size) ? std::string(buffer) : std::string();
}

class WindowsHost : public HostSystem {
 public:
  // Local time, truncated to whole seconds.
  LocalDateTime Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalDateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }
  bool IsNtPlatform() override { return stub::IsNtPlatform(); }
  std::string RegistryText(const std::string& key, const std::string& value, const std::string& def) override {
    return ReadRegistryString(key, value, def);
  }
  std::string LoggedUserName() override { return NameFrom(GetUserNameA); }
  std::string ComputerName() override { return NameFrom(GetComputerNameA); }
  // The domain comes from looking up the logged-on user's name on the local system. The SID and
  // account type are filled in but not used. An empty user name or a failed lookup gives empty
  // text.
  std::string DomainName() override {
    const std::string user = LoggedUserName();
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    char domain[256] = {};
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (user.empty() || !LookupAccountNameA(nullptr, user.c_str(), sid, &sidSize, domain, &domainSize, &use))
      return std::string();
    return domain;
  }
  std::string WindowsFolder() override { return stub::WindowsFolder(false); }
  std::string SystemFolder() override { return stub::SystemFolder(false); }
  std::string TemporaryFolder() override { return stub::TemporaryFolder(false); }
  std::string OwnPath() override { return OwnExecutablePath(); }
  // Parses the process command line, given the stub's file name and full path so its own name can
  // be passed over, and returns the text of the "/OriginExe=" switch.
  std::string OriginExeSwitch() override {
    const std::string own = OwnExecutablePath();
    return CommandLineSwitches(CommandLineTail(GetCommandLineA(), FileNamePart(own), own)).Text("/OriginExe=");
  }
  std::string RunTimeFolder(int n) override { return stub::RunTimeFolder(n); }
  std::string FolderPathLookup(int csidl) override {
    static const auto function = LibraryFunction<SHGetFolderPathFn>("SHFolder.dll", "SHGetFolderPathA");
    char buffer[kShellPathBuffer] = {};
    const HRESULT result = function ? function(nullptr, csidl, nullptr, 0, buffer) : -1;
    return result == 0 ? std::string(buffer) : std::string();
  }
  std::string SpecialPathLookup(int csidl) override {
    static const auto function = LibraryFunction<SHGetSpecialFolderPathFn>("shell32.dll", "SHGetSpecialFolderPathA");
    char buffer[kShellPathBuffer] = {};
    // FALSE asks the shell not to create a missing folder, so a missing folder gives empty text.
    return function && function(nullptr, buffer, csidl, FALSE) ? std::string(buffer) : std::string();
  }
  // An empty path is rejected before the file system is asked.
  bool DirectoryExists(const std::string& path) override { return !path.empty() && FolderExists(path); }
  std::string FullPathName(const std::string& path) override {
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // A buffer that is too small makes the first call return the size it needs, NUL included. For
    // example, a 300-character result first returns 301, so the buffer grows to 302 and the call
    // is repeated.
    if (n >= buffer.size()) {
      buffer.resize(n + 1);
      n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    return n > 0 && n < buffer.size() ? std::string(buffer.data(), n) : path;
  }
  bool IsLeadByte(char c) override { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }
  std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& def) override {
    std::vector<char> buffer(kProfileValueLimit, '\0');
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                             kProfileValueLimit, file.c_str());
    // The returned count excludes the NUL and is at most the size minus 1 when truncated; the
    // clamp keeps the length inside the buffer in any case.
    return std::string(buffer.data(), n < kProfileValueLimit ? n : kProfileValueLimit - 1);
  }
  bool WriteProfileText(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) override {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
  }
};

}  // namespace

// Created on the first call and shared by the whole process.
HostSystem& SystemHost() {
  static WindowsHost host;
  return host;
}

PathVariables& StubPathVariables() {
  // Bound to SystemHost at its first call; the host was created first, so it outlives the
  // variables.
  static PathVariables variables(SystemHost());
  return variables;
}

}  // namespace stub
