// Test program for the wine tests (never shipped): runs one system query of the stub from
// its arguments and prints the results as name=value lines.
//
//   version | reg KEY VALUE DEFAULT [64] | filever PATH PARTS | disk FOLDER | folders
//   special VARIABLE... | runtime N | write PATH SIZE CANCEL_AT DOSDATE APPEND | deltree FOLDER
//   selfdelete REMOVE_FOLDER SHORT_NAMES | wait MS SLICE | error CODE | eject PATH
//   expand TEXT SUFFIX [RESOLVE_DOTS] [App Common Aux]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/CalendarTime.h"
#include "util/win/HostSystemWin.h"
#include "util/win/SystemQueries.h"

namespace {

// Flushes after every line, so each result leaves the buffer before the next query runs.
void Print(const std::string& name, const std::string& value) {
  std::printf("%s=%s\n", name.c_str(), value.c_str());
  std::fflush(stdout);
}

// Base 0 accepts decimal, "0x" hex and leading-zero octal; text that is not a number gives 0.
unsigned long Number(const char* text) { return std::strtoul(text, nullptr, 0); }

int Version() {
  const stub::WindowsVersionName v = stub::QueryWindowsVersion();
  Print("version", v.version);
  Print("name", v.name);
  Print("bit", std::to_string(v.bit));
  Print("servicepack", v.servicePack);
  Print("build", std::to_string(v.build));
  Print("nt", stub::IsNtPlatform() ? "1" : "0");
  return 0;
}

int Disk(const std::string& folder) {
  char free[64];
  // "%.0f" prints the free space as a whole number without an exponent, e.g. 15000000000.
  std::snprintf(free, sizeof free, "%.0f", stub::FreeSpace(folder));
  Print("free", free);
  Print("cluster", std::to_string(stub::ClusterSize(folder)));
  return 0;
}

// Each query runs twice, with false and then true; names ending in "1" hold the true result.
int Folders() {
  Print("temp", stub::TemporaryFolder(false));
  Print("temp1", stub::TemporaryFolder(true));
  Print("windows", stub::WindowsFolder(false));
  Print("windows1", stub::WindowsFolder(true));
  Print("system", stub::SystemFolder(false));
  Print("system1", stub::SystemFolder(true));
  Print("own", stub::OwnFolder(false));
  Print("own1", stub::OwnFolder(true));
  return 0;
}

// Writes size bytes of a counting pattern; the progress callback cancels once cancelAt
// bytes are written (0: never).
int Write(const std::string& path, std::size_t size, std::uint64_t cancelAt, std::uint32_t dosDate, bool append) {
  std::vector<char> data(size);
  // The bytes repeat "a" to "z", so byte 26 is "a" again.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
  int reports = 0;
  std::uint64_t lastWritten = 0, lastTotal = 0;
  bool orderOk = true;
  auto progress = [&](int kind, int low, std::uint64_t total, bool& cancel, int step, std::uint64_t written) {
    ++reports;
    // A report counts as in order only with kind 0, low 0, step 1 and a written count strictly
    // above the previous one; one bad report clears orderOk for good.
    if (kind != 0 || low != 0 || step != 1 || written <= lastWritten) orderOk = false;
    lastWritten = written;
    lastTotal = total;
    // The cancel flag is set on the first report that reaches cancelAt; with cancelAt 0 it is
    // never set.
    if (cancelAt != 0 && written >= cancelAt) cancel = true;
  };
  // An argument of "-1" makes strtoull return the largest value, and then no callback is passed at
  // all. In that case reports, written and total print 0.
  const bool withProgress = cancelAt != static_cast<std::uint64_t>(-1);
  const bool ok = stub::WriteFileData(path, data.data(), size, dosDate, append,
                                      withProgress ? stub::WriteProgress(progress) : stub::WriteProgress(nullptr));
  Print("result", ok ? "1" : "0");
  Print("reports", std::to_string(reports));
  Print("written", std::to_string(lastWritten));
  Print("total", std::to_string(lastTotal));
  Print("order", orderOk ? "1" : "0");
  return 0;
}

int DeleteTreeCommand(const std::string& folder) {
  int files = 0;
  // The callback runs once per reported name, so "files" counts the calls, not directory entries.
  const bool ok = stub::DeleteTree(folder, true, [&](const std::string&) { ++files; });
  Print("result", ok ? "1" : "0");
  Print("files", std::to_string(files));
  return 0;
}

// A window with a 10 ms timer: the wait must let its timer messages through.
int g_ticks = 0;
// Counts timer ticks; all other messages go to the default procedure.
LRESULT CALLBACK TickProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    ++g_ticks;
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// The quit message is posted before the wait. Afterwards, "quit" prints 1 only if WM_QUIT with
// code 7 is still queued, and "ticks" shows how many 10 ms timer messages were dispatched during
// the wait.
int Wait(unsigned ms, unsigned slice) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TickProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KebWaitProbe";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("KebWaitProbe", "wait", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  SetTimer(window, 1, 10, nullptr);
  PostQuitMessage(7);
  const DWORD start = GetTickCount();
  stub::WaitPumping(ms, slice);
  // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
  const DWORD elapsed = GetTickCount() - start;
  MSG msg;
  const bool quitKept = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.wParam == 7;
  Print("ticks", std::to_string(g_ticks));
  Print("elapsed", std::to_string(elapsed));
  Print("quit", quitKept ? "1" : "0");
  return 0;
}

int Expand(int argc, char** argv) {
  stub::PathVariables& variables = stub::StubPathVariables();
  // The install folders are set only when all three are given, as argv[5] to argv[7].
  if (argc >= 8) variables.SetInstallFolders(argv[5], argv[6], argv[7]);
  // Dots are resolved only for the exact text "1".
  const bool resolveDots = argc >= 5 && std::string(argv[4]) == "1";
  Print("text", variables.Expand(argv[2], argv[3], resolveDots));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means no command, too few arguments or an unknown command.
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "version") return Version();
  if (command == "reg" && argc >= 5) {
    // A sixth argument of any value selects the overload that passes true.
    const std::string value = argc >= 6 ? stub::ReadRegistryString(argv[2], argv[3], argv[4], true)
                                        : stub::ReadRegistryString(argv[2], argv[3], argv[4]);
    Print("value", value);
    return 0;
  }
  if (command == "filever" && argc >= 4) {
    // "-" stands for an empty path.
    Print("version",
          stub::FileVersionText(std::string(argv[2]) == "-" ? "" : argv[2], static_cast<int>(Number(argv[3]))));
    return 0;
  }
  if (command == "disk" && argc >= 3) return Disk(argv[2]);
  if (command == "folders") return Folders();
  if (command == "special") {
    // Each variable is printed as its own name, so several can be asked at once.
    for (int i = 2; i < argc; ++i) Print(argv[i], stub::SpecialFolder(argv[i]));
    return 0;
  }
  if (command == "runtime" && argc >= 3) {
    Print("folder", stub::RunTimeFolder(static_cast<int>(Number(argv[2]))));
    return 0;
  }
  if (command == "write" && argc >= 7)
    return Write(argv[2], Number(argv[3]), std::strtoull(argv[4], nullptr, 0),
                 static_cast<std::uint32_t>(Number(argv[5])), std::string(argv[6]) == "1");
  if (command == "deltree" && argc >= 3) return DeleteTreeCommand(argv[2]);
  if (command == "selfdelete" && argc >= 4) {
    // Each flag is true only for "1".
    Print("result", stub::StartSelfDelete(std::string(argv[2]) == "1", std::string(argv[3]) == "1") ? "1" : "0");
    return 0;
  }
  if (command == "wait" && argc >= 4)
    return Wait(static_cast<unsigned>(Number(argv[2])), static_cast<unsigned>(Number(argv[3])));
  if (command == "error" && argc >= 3) {
    // Sets the last error first, so SystemErrorText describes the given code.
    SetLastError(static_cast<DWORD>(Number(argv[2])));
    Print("text", stub::SystemErrorText());
    return 0;
  }
  if (command == "eject" && argc >= 3) {
    Print("result", stub::EjectDisk(argv[2]) ? "1" : "0");
    return 0;
  }
  if (command == "expand" && argc >= 4) return Expand(argc, argv);
  return 2;
}
