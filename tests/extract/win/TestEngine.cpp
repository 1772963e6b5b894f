// A setup engine for the tests (never shipped). The stub starts it after extraction;
// it reports what it received and found, then behaves as "engine.cfg" in its own folder
// asks (key=value lines, all optional):
//
//   report=PATH       write the report to PATH (a Windows path)
//   exit=N            exit code (default 0)
//   sleep_ms=N        stay N ms before exiting
//   delete_atom=1     delete the stub's completion atom ("AutoUpdateAtomTokenByBrisel_" +
//                     the thread id passed as "/TH_ID=_<id>"), reporting completion
//   dialog_ms=N       leave a window of class ".SDialog_Class_Name._<id>" behind for N ms:
//                     a second copy of the engine shows it and outlives this one
//   trace=1           send the lines "testengine: start" (first thing) and "testengine:
//                     exit N" (last thing) to the trace viewer, as the stub sends its own
//
// Report lines (tab-separated): "cmdline", "cwd", "folder", "show" (the show state the
// stub asked for, -1 for none), "atom" (1 when the completion atom exists at start), and
// one "file" line per file under the engine's folder: relative path, size, DOS
// date-time of the last write (local time), FNV-1a hash of the content.
//
// Run as "testengine.exe --stale-atoms add|remove N" it plants (or removes) stale
// completion atoms instead; see StaleAtoms.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../wine/TestProgramConfig.h"

namespace {

using testprog::OwnFolder;
using testprog::Setting;

unsigned Fnv1a(const std::string& path) {
  unsigned hash = 2166136261u;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      for (std::size_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 16777619u;
    std::fclose(f);
  }
  return hash;
}

void ListFiles(const std::string& root, const std::string& relative, std::string& report) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(root, relative + name + "\\", report);
      continue;
    }
    FILETIME local;
    WORD date = 0, time = 0;
    FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    char line[1024];
    std::snprintf(line, sizeof line, "file\t%s\t%lu\t%lu\t%08x\n", (relative + name).c_str(),
                  static_cast<unsigned long>(found.nFileSizeLow),
                  static_cast<unsigned long>((static_cast<DWORD>(date) << 16) | time), Fnv1a(root + relative + name));
    report += line;
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The thread id the stub passed as "/TH_ID=_<id>", or empty.
std::string StubThreadId(const std::string& commandLine) {
  const std::size_t at = commandLine.find("/TH_ID=_");
  if (at == std::string::npos) return std::string();
  std::size_t end = at + 8;
  while (end < commandLine.size() && commandLine[end] >= '0' && commandLine[end] <= '9') ++end;
  return commandLine.substr(at + 8, end - at - 8);
}

// One line to the trace viewer (a window of class ".BDebug."), the way the stub sends
// its trace: the text in a global atom, with the registered message ".B_DebugMsg.".
void TraceToViewer(const std::string& text) {
  HWND viewer = FindWindowA(".BDebug.", nullptr);
  if (!viewer) return;
  const ATOM atom = GlobalAddAtomA((text + "\n").c_str());
  if (atom == 0) return;
  SendMessageA(viewer, RegisterWindowMessageA(".B_DebugMsg."), 1, static_cast<LPARAM>(atom));
  GlobalDeleteAtom(atom);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) DestroyWindow(window);
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// The second copy: shows the dialog window for a while.
int ShowDialog(const std::string& threadId, unsigned milliseconds) {
  const std::string className = ".SDialog_Class_Name._" + threadId;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DialogProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className.c_str();
  RegisterClassA(&wc);
  HWND window = CreateWindowA(className.c_str(), "Test engine dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                              120, nullptr, nullptr, wc.hInstance, nullptr);
  SetTimer(window, 1, milliseconds, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

}  // namespace

// "--stale-atoms add|remove N": adds (removes) the completion atom of every thread id up
// to N, as runs killed while their engine ran leave them behind.
int StaleAtoms(bool add, int highestThreadId) {
  for (int id = 4; id <= highestThreadId; id += 4) {
    const std::string name = "AutoUpdateAtomTokenByBrisel_" + std::to_string(id);
    if (add) {
      if (!GlobalAddAtomA(name.c_str())) return 1;
    } else {
      while (const ATOM atom = GlobalFindAtomA(name.c_str()))
        if (GlobalDeleteAtom(atom) != 0) return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--dialog") == 0)
    return ShowDialog(argv[2], static_cast<unsigned>(std::atoi(argv[3])));
  if (argc == 4 && std::strcmp(argv[1], "--stale-atoms") == 0)
    return StaleAtoms(std::strcmp(argv[2], "add") == 0, std::atoi(argv[3]));

  const std::string folder = OwnFolder();
  const std::string config = testprog::ReadWholeFile(folder + "engine.cfg");
  const bool trace = Setting(config, "trace") == "1";
  if (trace) TraceToViewer("testengine: start");
  const std::string commandLine = GetCommandLineA();
  const std::string threadId = StubThreadId(commandLine);
  const std::string atomName = "AutoUpdateAtomTokenByBrisel_" + threadId;

  const std::string reportPath = Setting(config, "report");
  if (!reportPath.empty()) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::string report = "cmdline\t" + commandLine + "\ncwd\t" + cwd + "\nfolder\t" + folder + "\n";
    report += "show\t" + std::to_string((startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1) + "\n";
    report += std::string("atom\t") + (GlobalFindAtomA(atomName.c_str()) ? "1" : "0") + "\n";
    ListFiles(folder, "", report);
    if (std::FILE* f = std::fopen(reportPath.c_str(), "wb")) {
      std::fwrite(report.data(), 1, report.size(), f);
      std::fclose(f);
    }
  }
  if (Setting(config, "delete_atom") == "1") {
    if (ATOM atom = GlobalFindAtomA(atomName.c_str())) GlobalDeleteAtom(atom);
  }
  const int dialogMs = std::atoi(Setting(config, "dialog_ms").c_str());
  if (dialogMs > 0 && !threadId.empty()) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The copy runs from outside the working folder, which the stub deletes.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string copy = std::string(temp) + "testengine_dialog_" + threadId + ".exe";
    CopyFileA(self, copy.c_str(), FALSE);
    std::string command = "\"" + copy + "\" --dialog " + threadId + " " + std::to_string(dialogMs);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    // Wait until the dialog is up, so that the stub finds it once this copy has ended.
    const std::string className = ".SDialog_Class_Name._" + threadId;
    for (int i = 0; i < 200 && !FindWindowA(className.c_str(), nullptr); ++i) Sleep(25);
  }
  const int sleepMs = std::atoi(Setting(config, "sleep_ms").c_str());
  if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs));
  const int exitCode = std::atoi(Setting(config, "exit").c_str());
  if (trace) TraceToViewer("testengine: exit " + std::to_string(exitCode));
  return exitCode;
}
