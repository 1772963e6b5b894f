/*
 * Starts the stub: reads the command line and the stub's own package, decides the process's role,
 * sets up the agent log, carries out one startup action and returns the exit code. g_process and
 * g_ownPackage hold the state that other files read through CurrentStub and OwnPackage. The
 * package is loaded before the role is decided and released after DoRunStubWin returns, so
 * OwnPackage gives the real package only in between. Startup actions run only when no window of
 * the role's class exists yet. A launcher forwards its switches to the running agent either way.
 */
#include "core/win/StubStartup.h"

#include <windows.h>

#include <memory>

#include "core/InstanceControl.h"
#include "core/MainFlowHooks.h"
#include "core/RunPacing.h"
#include "core/win/MainWindow.h"
#include "core/win/WorkingFolderWin.h"
#include "update/win/ProcessWindows.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/NumberText.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

StubProcess g_process;
std::unique_ptr<TGFileInfo> g_ownPackage;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void RunMainWindowFor(const StubProcess& p, bool isAgent) {
  // A non-negative /SleepX= is given to the agent tick as a negative count, so /SleepX=5 sets -5.
  // This happens only when the hook is installed.
  const std::int64_t sleep = p.switches.Number("/SleepX=", -1);
  if (sleep >= 0 && Hooks().setAgentTickCount) Hooks().setAgentTickCount(-sleep);
  MainWindowSetup setup;
  setup.className = p.role.windowClass;
  setup.isAgent = isAgent;
  // The first step comes at once when this run's pacing gives it a zero pause; a run counts as
  // attended unless it is hidden.
  setup.firstStepAtOnce = RunPacing(!HiddenRun(p.switches, OwnPackage())).PauseMs(Pause::FirstStep) == 0;
  RunMainWindow(setup);
}

// Makes the running agent's "X_" copy and starts it; true when a new copy was started.
bool CreateAndRunX(const StubProcess& p, bool agentRunning) {
  LogLine("CreateAndRun_X_Exe() --- Start");
  const std::string zz = p.switches.Text("/_ZZ=");
  TracePid(" CreateAndRun_X_Exe-1 " + zz);
  bool started = false;
  // Skipped while an agent is running, unless /_ZZ= is exactly "99".
  if (!agentRunning || zz == "99") {
    // Only a stub whose own file name matches the package's agent name, compared without regard to
    // ASCII case, makes the copy.
    if (AsciiEqualsNoCase(p.stubFileName, OwnPackage().ConfigField(2))) {
      TracePid(" CreateAndRun_X_Exe-2");
      // Seconds are clamped to the range 0 to 4294967, so /WAIT=-3 waits nothing and /WAIT=10
      // waits 10000 ms.
      std::int64_t wait = p.switches.Number("/WAIT=", 0);
      if (wait < 0) wait = 0;
      if (wait > 4294967) wait = 4294967;  // the longest wait in milliseconds that fits 32 bits
      LogLine("Wait " + DecimalText(static_cast<int>(wait)) + " SEC");
      if (wait > 0) WaitPumping(static_cast<unsigned>(wait * 1000), 25);
      const std::string copy = RunningAgentPath(p.stubPath);
      // Any older copy with the same name is overwritten.
      CopyFileA(p.stubPath.c_str(), copy.c_str(), FALSE);
      LogLine("Create X_ File " + copy);
      const std::string args = RunningAgentArguments(p.switches);
      LogLine("WinExec: " + copy + args);
      started = WinExec((Quoted(copy) + args).c_str(), SW_HIDE) > 31;
      if (started && p.switches.HasArguments()) {
        // With arguments to forward, this waits up to 15 × 200 ms = 3 s for the copy to be
        // running, so its window can be found when the messages are posted afterwards.
        for (int step = 0; step < 15 && !IsProcessRunning(copy); ++step) Sleep(200);
      }
    }
  }
  LogLine("CreateAndRun_X_Exe() --- End");
  return started;
}

void HandleForwardingSwitches(const StubProcess& p, bool startedNewCopy) {
  LogLine("HandleParamOK() --- Start");
  const std::string target = RunningAgentPath(p.stubPath);
  for (const ForwardedMessage& m : ForwardedMessages(p.switches, target, startedNewCopy)) {
    // A message is dropped when the target file is missing or its window cannot be found.
    if (!FileExists(target)) continue;
    if (!m.logText.empty()) LogLine(m.logText);
    if (HWND window = FindMainWindow(target))
      PostMessageA(window, m.message, static_cast<WPARAM>(m.wParam), static_cast<LPARAM>(m.lParam));
  }
  const std::string transient = p.switches.Text("/TRANSIENTx=");
  if (!transient.empty() && Hooks().applyTransientSettings) Hooks().applyTransientSettings(transient);
  LogLine("HandleParamOK() --- End");
}

void TemporarySpanCopy(const StubProcess& p) {
  // The copy is written into the working folder with the prefix "Y_", overwriting any earlier one;
  // whether WinExec succeeds is not checked.
  const std::string copy = WorkingFolder() + "\\Y_" + p.stubFileName;
  CopyFileA(p.stubPath.c_str(), copy.c_str(), FALSE);
  const std::string command = SpanCopyCommandLine(Quoted(copy), p.switches.Tail(), p.stubPath);
  TracePid(" TemporarySpanCopy: " + command);
  WinExec(command.c_str(), SW_HIDE);
}

void DoRunStubWin(StubProcess& p) {
  LogLine("DoRunStubWin() --- Start");
  const bool agentRunning = FindWindowA(p.role.runningAgentClass.c_str(), nullptr) != nullptr;
  LogLine(std::string("X_ExeIsRunning=") + TrueFalse(agentRunning));
  LogLine(std::string("ThisIs_Plain_AutoUpdate_Exe=") + TrueFalse(p.role.isAgentLauncher));
  LogLine(std::string("ThisIs_X_AutoUpdate_Exe=") + TrueFalse(p.role.isRunningAgent));

  bool startedNewCopy = false;
  // The window class serves as the single-instance key. If another instance already has it, no
  // startup action runs at all.
  if (FindWindowA(p.role.windowClass.c_str(), nullptr) == nullptr) {
    switch (p.role.action) {
      case StartupAction::CreateAndRunX:
        startedNewCopy = CreateAndRunX(p, agentRunning);
        break;
      case StartupAction::RunAgent:
        LogLine("CheckTestMode");
        if (Hooks().agentTestModeCheck) Hooks().agentTestModeCheck();
        LogLine("WinMain");
        RunMainWindowFor(p, true);
        LogLine("DeleteMySelf");
        StartSelfDelete(false);
        break;
      case StartupAction::TemporarySpanCopy:
        TemporarySpanCopy(p);
        break;
      case StartupAction::RunMainWindow:
        RunMainWindowFor(p, OwnPackage().IsAgent() != 0);
        if (p.switches.Number("/SpanCdLvl=", 1) == 2) StartSelfDelete(true);
        break;
    }
  }
  // Forwarding runs even when this instance performed no action, so a second launcher still
  // reaches the running agent.
  if (p.role.isAgentLauncher) HandleForwardingSwitches(p, startedNewCopy);
  LogLine("DoRunStubWin() --- End");
}

}  // namespace

const StubProcess& CurrentStub() { return g_process; }

const TGFileInfo& OwnPackage() {
  // Before the package is loaded and after it is released, callers get an empty package instead of
  // a null reference.
  static const TGFileInfo empty;
  return g_ownPackage ? *g_ownPackage : empty;
}

int RunStub() {
  StubProcess& p = g_process;
  p.rawCommandLine = GetCommandLineA();
  p.stubPath = OwnExecutablePath();
  p.stubFileName = FileNamePart(p.stubPath);
  p.switches = CommandLineSwitches(CommandLineTail(p.rawCommandLine, p.stubFileName, p.stubPath));

  TracePid(" ==== STUB START ====> " + p.rawCommandLine + "<");
  // The stub reads its own executable as its package.
  g_ownPackage = std::make_unique<TGFileInfo>(p.stubPath);
  const TGFileInfo& package = *g_ownPackage;

  RoleInputs inputs;
  inputs.isAgent = package.IsAgent() != 0;
  inputs.runFromTempCopy = package.RunFromTempCopy();
  inputs.agentName = package.ConfigField(2);
  inputs.stubPath = p.stubPath;
  inputs.spanLevel = p.switches.Number("/SpanCdLvl=", 1);
  p.role = DecideRole(inputs);

  AgentLogSetup log;
  // Logging is on only when the package asks for it and the stub is an agent.
  log.enabled = package.AgentLogging() && inputs.isAgent;
  log.stubPath = p.stubPath;
  log.indent = p.role.isRunningAgent ? kRunningAgentLogIndent : kLogIndent;
  ConfigureAgentLog(log);

  LogLine("");
  LogLine("");
  LogLine("=== START === " + p.stubPath);
  LogLine("CommandLine=" + p.rawCommandLine);
  LogLine("Agent Version=" + FileVersionText(p.stubPath, 4));
  TracePid(std::string(" ==== ThisIs_AutoUpdateProg=") + TrueFalse(inputs.isAgent));

  DoRunStubWin(p);

  // Released before the end trace, so later OwnPackage calls get the empty package.
  g_ownPackage.reset();
  TracePid(" ==== STUB END ====> " + p.rawCommandLine + "<");
  TraceLine("");
  LogLine("=== EXIT === " + p.stubPath);
  LogLine("");
  // Returns whatever code the run set, such as the setup-failed code from ReportSetupError.
  return static_cast<int>(StubExitCode());
}

}  // namespace stub
