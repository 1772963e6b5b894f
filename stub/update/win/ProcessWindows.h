// Finding a running program by the path of its executable, and its main window.
#pragma once
#include <windows.h>

#include <string>

namespace stub {

// Whether a process runs whose executable is program (full path compared trimmed,
// without quotes and without regard to case, or by short 8.3 names).
bool IsProcessRunning(const std::string& program);
// Ends every process whose executable is program, with exit code 0; true when one was ended.
bool TerminateProgram(const std::string& program);
// The main top-level window of the first process whose executable is program; nullptr
// when there is no such process or no window qualifies. From Windows 6.2 on the process
// is taken from the task list, which names processes by file name only.
HWND FindMainWindow(const std::string& program);

}  // namespace stub
