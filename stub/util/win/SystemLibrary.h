// DLLs that are not among Windows' known DLLs (WinINet, version, rich edit, common
// controls, shell folders, ...) are loaded from the system folder only: a DLL of the same
// name beside a downloaded setup program (a Downloads folder) or in the current folder
// would otherwise be loaded into the stub and run with the user's rights.
#pragma once
#include <windows.h>

namespace stub {

// Takes the program's folder and the current folder out of the DLL search for the whole
// process: SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) where kernel32 has it,
// else SetDllDirectoryW(L"") (removes the current folder). Called first thing at program
// entry, before anything loads a DLL.
void RestrictDllSearchToSystemFolder();

// Loads the DLL `name` (a bare file name such as "wininet.dll") from the system folder
// only: LoadLibraryEx with LOAD_LIBRARY_SEARCH_SYSTEM32 where the system supports it, else
// by its full path in GetSystemDirectory. A name with a folder or drive part is refused.
// Null on failure; the caller owns the reference (FreeLibrary).
HMODULE LoadSystemLibrary(const char* name);

// An entry point of a module as a typed function pointer; null when module or entry is
// missing.
template <typename Function>
Function ModuleFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace stub
