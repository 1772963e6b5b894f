// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/win/EngineLauncher.h"

#include <vector>

#include "core/RunPacing.h"
#include "update/win/UpdateSettingsWin.h"
#include "util/DebugLog.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

constexpr unsigned kDialogPollMs = 100;

void RemoveShortcut(bool asked, const std::string& link) {
  if (asked && !link.empty() && FileExists(link) && DeleteFileA(link.c_str())) TracePid(" Shortcut removed: " + link);
}

// Creates the engine's process; its handle, or null.
HANDLE StartProcess(const std::string& command, bool foreground) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(foreground ? SW_SHOWNORMAL : SW_HIDE);
  PROCESS_INFORMATION process{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits until the engine's process has ended: a visible run looks every EnginePoll
// milliseconds, a hidden one waits on the process itself. The process counts as ended
// when it is signalled, so an engine whose exit code happens to be STILL_ACTIVE (259)
// does not keep the stub waiting for ever.
void AwaitEngine(HANDLE process, const RunPacing& pacing) {
  if (pacing.AwaitsEngineProcess()) {
    WaitForObjectPumping(process);
    return;
  }
  DWORD exitCode = kStillActive;
  while (GetExitCodeProcess(process, &exitCode) && exitCode == kStillActive &&
         WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
    WaitPumping(pacing.PauseMs(Pause::EnginePoll));
}

// Removes every reference to the global atom name. Global atoms outlive the process
// that added them, and thread ids are reused: a run killed while its engine ran leaves
// its completion atom behind for the next thread that gets the same id, which would then
// take a completed setup for an unfinished one.
void RemoveAtomReferences(const std::string& name) {
  while (const ATOM atom = GlobalFindAtomA(name.c_str()))
    if (GlobalDeleteAtom(atom) != 0) break;  // not deleted: nothing more to do here
}

}  // namespace

EngineRun LaunchEngine(const EngineCommandInputs& inputs, bool foreground, HWND mainWindow) {
  EngineRun outcome;
  const RunPacing pacing(foreground);
  const std::string command = EngineCommandLine(inputs);
  TracePid(" ==== WinExec(Engine.exe) >>" + command + "<<");
  const std::string atomName = CompletionAtomName(inputs.threadId);
  RemoveAtomReferences(atomName);  // the engine's one delete must leave none
  GlobalAddAtomA(atomName.c_str());

  HANDLE process = StartProcess(command, foreground);
  if (!process) {
    const std::string reason = SystemErrorText();
    TracePid(" Engine not started: " + reason);
    RemoveAtomReferences(atomName);
    outcome.startFailure = command + "<P><P>Unable to start the setup program!<P><P>" + reason;
    return outcome;
  }
  outcome.started = true;
  if (mainWindow) ShowWindow(mainWindow, SW_HIDE);
  WaitPumping(pacing.PauseMs(Pause::AfterEngineStart));

  AwaitEngine(process, pacing);
  DWORD exitCode = kStillActive;
  GetExitCodeProcess(process, &exitCode);
  CloseHandle(process);
  outcome.exitCode = exitCode;

  // The engine may leave its dialog window to another process of its own.
  const std::string dialogClass = EngineDialogClassName(inputs.threadId);
  while (FindWindowA(dialogClass.c_str(), nullptr)) WaitPumping(kDialogPollMs, kDialogPollMs);
  WaitPumping(pacing.PauseMs(Pause::AfterEngineDialog));

  if (GlobalFindAtomA(atomName.c_str())) {
    RemoveAtomReferences(atomName);
  } else {
    outcome.completed = true;  // the engine removed it: the setup completed
    UpdateSettings& settings = StubUpdateSettings();
    RemoveShortcut(settings.RemoveStartUpShortcut(), settings.StartUpLink());
    RemoveShortcut(settings.RemoveCheckForNewUpdateShortcut(), settings.CheckforNewUpdateLink());
  }
  return outcome;
}

}  // namespace stub
