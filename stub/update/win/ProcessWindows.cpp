/*
 * Finds processes by the path of their executable and picks one process's main window. ProcessesOf
 * walks a Toolhelp snapshot, reads each process's image path and keeps those equal to the cleaned
 * wanted path, either as written or as short names. FindMainWindow takes candidates from
 * MainWindowCandidates, gathers the first candidate's top-level windows, and lets ChooseMainWindow
 * pick one.
 */
#include "update/win/ProcessWindows.h"

#include <tlhelp32.h>

#include <vector>

#include "update/MainWindowChoice.h"
#include "update/win/TaskList.h"
#include "util/AsciiText.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// Strips one pair of enclosing quotes between two trims, so ' "C:\App\p.exe" ' becomes
// C:\App\p.exe; a quote at only one end stays.
std::string CleanProgramPath(const std::string& program) {
  std::string path = TrimBlanks(program);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return TrimBlanks(path);
}

std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH + 1] = {};
  // GetShortPathNameA returns the length written without the terminator, or the size it needs when
  // the buffer is too small, so only 0 < n < size counts; a missing file gives an empty text.
  const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

std::string ProcessImagePath(DWORD pid) {
  // A process the caller may not query gives no handle and so an empty path, which SameProgram
  // never matches.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return std::string();
  char buffer[MAX_PATH * 2] = {};
  DWORD size = sizeof buffer;
  std::string path;
  if (QueryFullProcessImageNameA(process, 0, buffer, &size)) path.assign(buffer, size);
  CloseHandle(process);
  return path;
}

bool SameProgram(const std::string& wanted, const std::string& wantedShort, const std::string& image) {
  if (image.empty()) return false;
  // The short form costs a file-system query per process, so it is tried only after the long
  // comparison fails.
  if (AsciiEqualsNoCase(TrimBlanks(image), wanted)) return true;
  if (wantedShort.empty()) return false;
  const std::string imageShort = ShortPath(image);
  return !imageShort.empty() && AsciiEqualsNoCase(imageShort, wantedShort);
}

// Process ids whose executable is program, in snapshot order.
std::vector<DWORD> ProcessesOf(const std::string& program) {
  std::vector<DWORD> ids;
  const std::string wanted = CleanProgramPath(program);
  if (wanted.empty()) return ids;
  const std::string wantedShort = ShortPath(wanted);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (SameProgram(wanted, wantedShort, ProcessImagePath(entry.th32ProcessID))) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

struct WindowCollection {
  DWORD pid;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto* collection = reinterpret_cast<WindowCollection*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // At most kMaxAnalysedWindows windows are kept, yet returning TRUE lets the enumeration run
  // through every window.
  if (pid == collection->pid && collection->windows.size() < kMaxAnalysedWindows) collection->windows.push_back(window);
  return TRUE;
}

// From version 6.2 on the task list names the processes, by file name only. When it
// cannot be run or lists nothing, the process snapshot serves instead.
std::vector<DWORD> MainWindowCandidates(const std::string& program) {
  const WindowsVersionFacts version = QueryWindowsVersionFacts();
  const bool fromTaskList =
      version.platform == WindowsPlatform::NT && (version.major > 6 || (version.major == 6 && version.minor >= 2));
  std::vector<TaskListEntry> entries;
  // A usable task list is used even when nothing in it matches, giving no candidate instead of the
  // snapshot; a same-named program in another folder also matches.
  if (fromTaskList && TaskListProcesses(entries)) {
    std::vector<DWORD> ids;
    const std::string wanted = CleanProgramPath(program);
    if (!wanted.empty())
      for (std::uint32_t id : TaskListProcessesNamed(entries, FileNamePart(wanted))) ids.push_back(id);
    return ids;
  }
  return ProcessesOf(program);
}

}  // namespace

bool IsProcessRunning(const std::string& program) { return !ProcessesOf(program).empty(); }

bool TerminateProgram(const std::string& program) {
  bool terminated = false;
  for (DWORD id : ProcessesOf(program)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process) continue;
    // A process that cannot be opened is skipped; one successful end makes the result true.
    if (TerminateProcess(process, 0)) terminated = true;
    CloseHandle(process);
  }
  return terminated;
}

HWND FindMainWindow(const std::string& program) {
  const std::vector<DWORD> ids = MainWindowCandidates(program);
  if (ids.empty()) return nullptr;
  WindowCollection collection{ids.front(), {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&collection));
  std::vector<TopLevelWindow> analysed;
  for (HWND window : collection.windows) {
    TopLevelWindow w;
    w.handle = reinterpret_cast<std::uintptr_t>(window);
    // Keeps the last owner reached, so topmostOwner ends as the root of the owner chain; it keeps
    // its initial value when the window has no owner.
    HWND owner = GetWindow(window, GW_OWNER);
    for (int depth = 0; owner && depth < 64; ++depth) {  // bounded: owner chains are short
      w.topmostOwner = reinterpret_cast<std::uintptr_t>(owner);
      owner = GetWindow(owner, GW_OWNER);
    }
    w.hasTitle = GetWindowTextLengthA(window) > 0;
    w.visible = IsWindowVisible(window) != FALSE;
    analysed.push_back(w);
  }
  const int best = ChooseMainWindow(analysed);
  // analysed is filled in the order of collection.windows, so the chosen index maps straight back
  // to a handle.
  return best < 0 ? nullptr : collection.windows[static_cast<std::size_t>(best)];
}

}  // namespace stub
