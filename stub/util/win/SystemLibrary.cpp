#include "util/win/SystemLibrary.h"

#include <string>

#include "util/win/SystemQueries.h"

namespace stub {

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryWFn = BOOL(WINAPI*)(LPCWSTR);

HMODULE Kernel32() { return GetModuleHandleA("kernel32.dll"); }

// The LOAD_LIBRARY_SEARCH_* flags came with the same update as AddDllDirectory; without
// it LoadLibraryEx refuses them.
bool SearchFlagsSupported() {
  static const bool supported = GetProcAddress(Kernel32(), "AddDllDirectory") != nullptr;
  return supported;
}

bool IsBareFileName(const char* name) {
  if (!name || !*name) return false;
  for (const char* c = name; *c; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') return false;
  }
  return true;
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
  const auto setDefault = ModuleFunction<SetDefaultDllDirectoriesFn>(Kernel32(), "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  if (const auto setDllDirectory = ModuleFunction<SetDllDirectoryWFn>(Kernel32(), "SetDllDirectoryW"))
    setDllDirectory(L"");
}

HMODULE LoadSystemLibrary(const char* name) {
  if (!IsBareFileName(name)) return nullptr;
  if (SearchFlagsSupported()) return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const std::string folder = SystemFolder(true);
  if (folder.empty()) return nullptr;
  // The DLL's own imports are then looked for in the system folder too.
  return LoadLibraryExA((folder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace stub
