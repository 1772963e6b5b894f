// A test double of "tasklist.exe" (wine's own prints nothing): lists the running
// processes by file name as "tasklist.exe /FO csv" does, and records each call with its
// arguments in "tasklist.calls" beside itself.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

#include "../../wine/TestProgramConfig.h"

int main() {
  const std::string calls = testprog::OwnFolder() + "tasklist.calls";
  if (FILE* f = std::fopen(calls.c_str(), "ab")) {
    std::fprintf(f, "%s\n", GetCommandLineA());
    std::fclose(f);
  }

  std::printf("\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n");
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 1;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    std::printf("\"%s\",\"%lu\",\"Console\",\"1\",\"1,024 K\"\r\n", entry.szExeFile,
                static_cast<unsigned long>(entry.th32ProcessID));
  CloseHandle(snapshot);
  return 0;
}
