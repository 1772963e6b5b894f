// A DLL that a hostile user plants beside a program under the name of a system DLL that
// is not a known DLL (the tests copy it as wininet.dll, riched32.dll, shfolder.dll, ...).
// Loaded into a process, it appends the process's program path to "<its own path>.loaded",
// which shows that the program let it in. It does nothing else.
#include <windows.h>

namespace {

void RecordLoad(HINSTANCE self) {
  char own[MAX_PATH + 16] = {};
  char program[MAX_PATH + 2] = {};
  const DWORD n = GetModuleFileNameA(self, own, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  lstrcatA(own, ".loaded");
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  program[length] = '\n';
  HANDLE marker = CreateFileA(own, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(marker, program, length + 1, &written, nullptr);
  CloseHandle(marker);
}

}  // namespace

// The one WinINet entry point the control program imports, so that its import is met.
extern "C" __declspec(dllexport) BOOL WINAPI InternetGetConnectedState(DWORD* flags, DWORD) {
  if (flags) *flags = 0;
  return FALSE;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) RecordLoad(self);
  return TRUE;
}
