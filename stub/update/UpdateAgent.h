// The automatic-update agent: once a second its tick decides whether to check for a newer
// package; a check fetches the update-info file, decides with the original-setup file
// whether the update may be installed, and then shows a notice of the new version or
// downloads the package, ends the running program, runs the package and restarts the
// program and the agent. A second program steers it with control messages and is told of
// every phase.
//
// Everything runs on the window thread; dialogs and transfers run nested message loops,
// so a tick may arrive while another one runs (the busy flag turns it away).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "update/AgentPlatform.h"
#include "update/AgentState.h"
#include "update/UpdateSettings.h"
#include "util/PathVariables.h"

namespace stub {

// What the agent takes from its own package.
struct AgentIdentity {
  std::string programFolder;    // the agent's folder, with a trailing backslash
  std::string updateAddress;    // configuration field 0: where the update-info file lies
  std::string infoFileName;     // file-name part of configuration field 1
  std::string agentFileName;    // configuration field 2
  std::string token;            // configuration field 3, scrambled
  std::string programFileName;  // the running program's file name (the "X_" copy)
  std::string publisher;        // configuration field 5: who must have signed a new package
};

// The three kinds of file the agent fetches.
enum AgentFileKind : int { kInfoFile = 1, kPackageFile = 2, kNoticeFile = 3 };

// The methods of ending the running program (exact case).
inline const char* kShutDownByMessageBox = "Issue a Message Box";
inline const char* kShutDownByClose = "Using WM_CLOSE";
inline const char* kShutDownByQuit = "Using WM_QUIT";
inline const char* kShutDownByTerminate = "Using Terminate Process";
inline const char* kShutDownNone = "Don't Shut Down";

inline const char* kTestModeNote = "<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test Mode</B>!";

class UpdateAgent {
 public:
  UpdateAgent(AgentPlatform& platform, UpdateSettings& settings, PathVariables& variables, AgentIdentity identity);

  AgentState& State() { return state_; }
  const AgentIdentity& Identity() const { return identity_; }

  // ---- driven by the main window
  void AgentTimerTick();
  // The control messages (shutdown, registration, command); the command's result.
  std::intptr_t Control(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  // Posts (code, value) to the notification target when one is registered.
  void Notify(int code, std::intptr_t value);

  // ---- the steps of a tick (public for the tests)
  bool TestModeRefresh(bool force);
  int ShotTimeStatus();
  void AskBeforeCheck(int& status);
  void PerformShot();
  int GetOkToPerformAU(bool fetched);
  bool DownloadFileAU(const std::string& base, const std::string& name, int kind, std::string& error);
  bool PerformAutoUpdate();
  bool PerformAutoInform();
  // Ends the running program by the configured method; true when it should be restarted.
  bool ShutDownProcess(std::string& program);
  void ReStartAutoUpdateExe();
  void JustDownloadInfoFile();

 private:
  std::intptr_t Command(std::int64_t command, std::intptr_t value);
  bool SizeTestPasses();
  bool PackageCheck(int kind, const std::string& file);
  // The names of the agent's own files in its folder: launcher, "X_" copy, their log,
  // update-info and original-setup file.
  std::vector<std::string> OwnFileNames() const;
  // Whether a file name from the update-info file may be fetched; a refused one is logged.
  bool FileNameAccepted(const std::string& name);
  // The signature check of a fetched package, before its token is looked at: true when
  // it passes or no publisher is named; otherwise error is set, logged and shown.
  bool PublisherCheckPasses(int kind, const std::string& file, std::string& error);
  AgentBox Box(BoxOwnerMode ownerMode, const std::string& text, const std::string& caption);
  std::string Text(const std::string& key) { return settings_.AutoUpdateText(key); }
  bool Interactive() const { return state_.checkKind == kCheckInteractive; }
  void ShowProgressSteps();

  AgentPlatform& platform_;
  UpdateSettings& settings_;
  PathVariables& variables_;
  AgentIdentity identity_;
  AgentState state_;
};

// The base address or folder without its trailing "/" and "\" characters.
std::string AgentBaseAddress(const std::string& base);
// The program path quoted for a command line when it holds a blank and is not quoted yet.
std::string QuotedProgram(const std::string& program);
// Whether both scrambled tokens unscramble soundly to the same secret (a damaged token
// never equals anything).
bool SameSecret(const std::string& scrambledA, const std::string& scrambledB);
// The int value of a 64-bit setting, clamped to the int range.
int ClampToInt(std::int64_t value);

}  // namespace stub
