// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "update/win/TaskList.h"

#include <windows.h>

#include "util/DebugLog.h"

namespace stub {

namespace {

// How long tasklist.exe may run before it is terminated; whatever it wrote by then is still
// parsed.
constexpr DWORD kTaskListTimeoutMs = 10000;
constexpr std::size_t kMaxOutput = 4 * 1024 * 1024;

// Moves what the pipe holds into output without blocking.
void DrainPipe(HANDLE pipe, std::string& output) {
  // Reads no more than PeekNamedPipe reports waiting, at most 4096 bytes at a time, so ReadFile
  // never waits; it stops at kMaxOutput or on a failed or empty read.
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 && output.size() < kMaxOutput) {
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) || got == 0)
      return;
    output.append(buffer, got);
  }
}

}  // namespace

bool TaskListProcesses(std::vector<TaskListEntry>& entries) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  // Only the write end is inheritable, so the child gets no handle to the read end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the command line, hence a writable array rather than a literal.
  char command[] = "tasklist.exe /FO csv";
  const BOOL started =
      CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // Closed whether or not the start succeeded; the child writes through its inherited copy.
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    const DWORD begin = GetTickCount();
    // Draining every 20 ms keeps the child from stalling on a full pipe.
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
      DrainPipe(readEnd, output);
      // DWORD subtraction keeps the elapsed time right across the tick counter's wrap.
      if (GetTickCount() - begin > kTaskListTimeoutMs) {
        TerminateProcess(process.hProcess, 1);
        break;
      }
    }
    // Picks up what was written just before the exit or the termination.
    DrainPipe(readEnd, output);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  entries = ParseTaskListCsv(output);
  TracePid(" tasklist.exe: " + std::to_string(entries.size()) + " processes");
  // An empty list reports false, so MainWindowCandidates falls back to the process snapshot.
  return !entries.empty();
}

}  // namespace stub
