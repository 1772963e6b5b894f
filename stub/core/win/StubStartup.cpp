// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/win/StubStartup.h"

#include <windows.h>

#include <memory>

#include "core/RunPacing.h"
#include "core/StubExitCode.h"
#include "core/win/MainWindow.h"
#include "core/win/WorkingFolderWin.h"
#include "update/win/ProcessWindows.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

StubProcess g_process;
std::unique_ptr<TGFileInfo> g_ownPackage;

// The start-up's platform on Win32.
class StartupPlatformWin : public StartupPlatform {
 public:
  bool WindowClassExists(const std::string& className) override {
    return FindWindowA(className.c_str(), nullptr) != nullptr;
  }
  void WaitPumping(unsigned ms, unsigned slice) override { stub::WaitPumping(ms, slice); }
  void Sleep(unsigned ms) override { ::Sleep(ms); }
  void CopyOver(const std::string& from, const std::string& to) override { CopyFileA(from.c_str(), to.c_str(), FALSE); }
  bool StartHidden(const std::string& commandLine) override { return WinExec(commandLine.c_str(), SW_HIDE) > 31; }
  bool IsProcessRunning(const std::string& program) override { return stub::IsProcessRunning(program); }
  bool FileExists(const std::string& path) override { return stub::FileExists(path); }
  void PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t wParam,
                        std::intptr_t lParam) override {
    if (HWND window = FindMainWindow(program))
      PostMessageA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }
  void RunMainWindow(const std::string& className, bool isAgent, bool firstStepAtOnce,
                     const MainFlowParts& parts) override {
    MainWindowSetup setup;
    setup.className = className;
    setup.isAgent = isAgent;
    setup.firstStepAtOnce = firstStepAtOnce;
    setup.parts = parts;
    stub::RunMainWindow(setup);
  }
  void StartSelfDelete(bool removeFolder) override { stub::StartSelfDelete(removeFolder); }
  std::string WorkingFolder() override { return stub::WorkingFolder(); }
};

}  // namespace

const StubProcess& CurrentStub() { return g_process; }

const TGFileInfo& OwnPackage() {
  static const TGFileInfo empty;
  return g_ownPackage ? *g_ownPackage : empty;
}

int RunStub(const MainFlowParts& parts) {
  StubProcess& p = g_process;
  p.rawCommandLine = GetCommandLineA();
  p.stubPath = OwnExecutablePath();
  p.stubFileName = FileNamePart(p.stubPath);
  p.switches = CommandLineSwitches(CommandLineTail(p.rawCommandLine, p.stubFileName, p.stubPath));

  TracePid(" ==== STUB START ====> " + p.rawCommandLine + "<");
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

  StartupPlatformWin platform;
  StartupFlow(platform, parts, p, package.ConfigField(2), HiddenRun(p.switches, package), inputs.isAgent).Run();

  g_ownPackage.reset();
  TracePid(" ==== STUB END ====> " + p.rawCommandLine + "<");
  TraceLine("");
  LogLine("=== EXIT === " + p.stubPath);
  LogLine("");
  return static_cast<int>(StubExitCode());
}

}  // namespace stub
