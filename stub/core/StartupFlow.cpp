// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/StartupFlow.h"

#include <utility>

#include "core/InstanceControl.h"
#include "core/RunPacing.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/NumberText.h"

namespace stub {

namespace {

// The quotes keep a path with blanks as one argument of the command line that is started.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

StartupFlow::StartupFlow(StartupPlatform& platform, const MainFlowParts& parts, const StubProcess& process,
                         std::string agentName, bool hidden, bool packageIsAgent)
    : platform_(platform),
      parts_(parts),
      p_(process),
      agentName_(std::move(agentName)),
      hidden_(hidden),
      packageIsAgent_(packageIsAgent) {}

void StartupFlow::RunMainWindowFor(bool isAgent) {
  // The -1 default stands for a missing switch: only a value of 0 or more is passed on, negated,
  // so "/SleepX=30" sets the tick count to -30.
  const std::int64_t sleep = p_.switches.Number("/SleepX=", -1);
  if (sleep >= 0 && parts_.agent) parts_.agent->SetTickCount(-sleep);
  // PauseMs gives 0 for FirstStep only in a hidden run, so only a hidden run takes its first step
  // at once.
  const bool firstStepAtOnce = RunPacing(!hidden_).PauseMs(Pause::FirstStep) == 0;
  platform_.RunMainWindow(p_.role.windowClass, isAgent, firstStepAtOnce, parts_);
}

// Makes the running agent's "X_" copy and starts it; true when a new copy was started.
bool StartupFlow::CreateAndRunX(bool agentRunning) {
  LogLine("CreateAndRun_X_Exe() --- Start");
  const std::string zz = p_.switches.Text("/_ZZ=");
  TracePid(" CreateAndRun_X_Exe-1 " + zz);
  bool started = false;
  // A copy is made only when no agent is running or "/_ZZ=99" forces it, and only by a stub whose
  // file name equals the agent name with ASCII case ignored; otherwise false comes back.
  if (!agentRunning || zz == "99") {
    if (AsciiEqualsNoCase(p_.stubFileName, agentName_)) {
      TracePid(" CreateAndRun_X_Exe-2");
      std::int64_t wait = p_.switches.Number("/WAIT=", 0);
      // Clamped to 0 through kLongestLauncherWait seconds before the multiplication by 1000 and
      // the int cast, so "/WAIT=-3" does not wait at all.
      if (wait < 0) wait = 0;
      if (wait > kLongestLauncherWait) wait = kLongestLauncherWait;
      LogLine("Wait " + DecimalText(static_cast<int>(wait)) + " SEC");
      if (wait > 0) platform_.WaitPumping(static_cast<unsigned>(wait * 1000), 25);
      const std::string copy = RunningAgentPath(p_.stubPath);
      platform_.CopyOver(p_.stubPath, copy);
      LogLine("Create X_ File " + copy);
      const std::string args = RunningAgentArguments(p_.switches);
      LogLine("WinExec: " + copy + args);
      started = platform_.StartHidden(Quoted(copy) + args);
      if (started && p_.switches.HasArguments()) {
        // When there are switches to forward, the new copy gets up to 15 × 200 ms = 3 s to show up
        // as a process before Run goes on to forward them.
        for (int step = 0; step < 15 && !platform_.IsProcessRunning(copy); ++step) platform_.Sleep(200);
      }
    }
  }
  LogLine("CreateAndRun_X_Exe() --- End");
  return started;
}

void StartupFlow::HandleForwardingSwitches(bool startedNewCopy) {
  LogLine("HandleParamOK() --- Start");
  const std::string target = RunningAgentPath(p_.stubPath);
  for (const ForwardedMessage& m : ForwardedMessages(p_.switches, target, startedNewCopy)) {
    // Each message is dropped when the agent copy's file is missing, and the check repeats for
    // every message.
    if (!platform_.FileExists(target)) continue;
    if (!m.logText.empty()) LogLine(m.logText);
    platform_.PostToMainWindow(target, m.message, m.wParam, m.lParam);
  }
  const std::string transient = p_.switches.Text("/TRANSIENTx=");
  // Applied only when the flow was given transient settings.
  if (!transient.empty() && parts_.transientSettings) parts_.transientSettings->Apply(transient);
  LogLine("HandleParamOK() --- End");
}

void StartupFlow::TemporarySpanCopy() {
  const std::string copy = platform_.WorkingFolder() + "\\Y_" + p_.stubFileName;
  platform_.CopyOver(p_.stubPath, copy);
  const std::string command = SpanCopyCommandLine(Quoted(copy), p_.switches.Tail(), p_.stubPath);
  TracePid(" TemporarySpanCopy: " + command);
  // The copy is started and not awaited.
  platform_.StartHidden(command);
}

void StartupFlow::Run() {
  LogLine("DoRunStubWin() --- Start");
  const bool agentRunning = platform_.WindowClassExists(p_.role.runningAgentClass);
  LogLine(std::string("X_ExeIsRunning=") + TrueFalse(agentRunning));
  LogLine(std::string("ThisIs_Plain_AutoUpdate_Exe=") + TrueFalse(p_.role.isAgentLauncher));
  LogLine(std::string("ThisIs_X_AutoUpdate_Exe=") + TrueFalse(p_.role.isRunningAgent));

  bool startedNewCopy = false;
  // When a window of this role's class already exists, no action runs, but an agent launcher still
  // forwards its switches, with startedNewCopy false.
  if (!platform_.WindowClassExists(p_.role.windowClass)) {
    switch (p_.role.action) {
      case StartupAction::CreateAndRunX:
        startedNewCopy = CreateAndRunX(agentRunning);
        break;
      case StartupAction::RunAgent:
        LogLine("CheckTestMode");
        if (parts_.agent) parts_.agent->TestModeCheck();
        LogLine("WinMain");
        RunMainWindowFor(true);
        LogLine("DeleteMySelf");
        // Asked for only after the main window's run has returned.
        platform_.StartSelfDelete(false);
        break;
      case StartupAction::TemporarySpanCopy:
        TemporarySpanCopy();
        break;
      case StartupAction::RunMainWindow:
        RunMainWindowFor(packageIsAgent_);
        // Only "/SpanCdLvl=2" asks for the self-deletion; when the switch is absent it counts as
        // 1.
        if (p_.switches.Number("/SpanCdLvl=", 1) == 2) platform_.StartSelfDelete(true);
        break;
    }
  }
  if (p_.role.isAgentLauncher) HandleForwardingSwitches(startedNewCopy);
  LogLine("DoRunStubWin() --- End");
}

}  // namespace stub
