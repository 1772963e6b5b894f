// The start-up's decisions once the role is known: run the main window (as agent or
// plain stub), make and start the running agent's "X_" copy, start the temporary span
// copy, and forward the launcher's switches to the running agent. Every effect goes
// through StartupPlatform.
#pragma once
#include <cstdint>
#include <string>

#include "core/CommandLine.h"
#include "core/MainFlowParts.h"
#include "core/StubRole.h"

namespace stub {

// What every part of the stub may read about the running process.
struct StubProcess {
  std::string rawCommandLine;
  std::string stubPath;      // full path of the stub's own file
  std::string stubFileName;  // its file-name part
  CommandLineSwitches switches{std::string()};
  RoleDecision role;
};

class StartupPlatform {
 public:
  virtual ~StartupPlatform() = default;
  // Whether a window of the class exists (a running instance of that role).
  virtual bool WindowClassExists(const std::string& className) = 0;
  // Waits, dispatching window messages in slices of `slice` milliseconds.
  virtual void WaitPumping(unsigned ms, unsigned slice) = 0;
  virtual void Sleep(unsigned ms) = 0;
  virtual void CopyOver(const std::string& from, const std::string& to) = 0;  // replaces `to`
  // Starts the command line hidden; true when it started.
  virtual bool StartHidden(const std::string& commandLine) = 0;
  virtual bool IsProcessRunning(const std::string& program) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Posts to the main window of the program's process, when it has one.
  virtual void PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam) = 0;
  // Runs the stub's main window until its message loop ends.
  virtual void RunMainWindow(const std::string& className, bool isAgent, bool firstStepAtOnce,
                             const MainFlowParts& parts) = 0;
  // Starts the deletion of the stub's own file once it has ended (and of its folder
  // when removeFolder).
  virtual void StartSelfDelete(bool removeFolder) = 0;
  virtual std::string WorkingFolder() = 0;
};

class StartupFlow {
 public:
  // agentName: configuration field 2 of the own package; hidden: the run is hidden
  // (HiddenRun); packageIsAgent: the own package is an automatic-update agent.
  StartupFlow(StartupPlatform& platform, const MainFlowParts& parts, const StubProcess& process, std::string agentName,
              bool hidden, bool packageIsAgent);

  // Acts on the role when no window of the role's class runs yet, then forwards the
  // launcher's switches.
  void Run();

 private:
  void RunMainWindowFor(bool isAgent);
  bool CreateAndRunX(bool agentRunning);
  void HandleForwardingSwitches(bool startedNewCopy);
  void TemporarySpanCopy();

  StartupPlatform& platform_;
  MainFlowParts parts_;
  const StubProcess& p_;
  std::string agentName_;
  bool hidden_, packageIsAgent_;
};

// The longest /WAIT= in seconds: its milliseconds still fit 32 bits.
constexpr std::int64_t kLongestLauncherWait = 4294967;

}  // namespace stub
