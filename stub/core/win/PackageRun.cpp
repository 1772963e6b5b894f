/*
 * Extracts a package into a folder and starts its engine on Win32, and gives the plain stub's
 * timer step to the shared hooks. RunPackage holds a SetupRunMode for its whole length, so its
 * pauses and error reports follow the foreground flag. When the given folder fails the space
 * check, it tries to make a fresh folder on another fixed drive, and it deletes that folder again
 * however the run ends. RunPlainPackage is the step the main window's timer triggers: it stops the
 * timer, runs the stub's own package or its download path, deletes the working folder and posts
 * the quit message that ends the loop.
 */
#include "core/win/PackageRun.h"

#include "core/Extraction.h"
#include "core/MainFlowHooks.h"
#include "core/RunPacing.h"
#include "core/TempSpace.h"
#include "core/win/EngineLauncher.h"
#include "core/win/ExtractionHostWin.h"
#include "core/win/MainWindow.h"
#include "core/win/SetupRunMode.h"
#include "core/win/StubStartup.h"
#include "core/win/WorkingFolderWin.h"
#include "ui/LanguageStrings.h"
#include "ui/win/MsgBox.h"
#include "ui/win/ProgressWin.h"
#include "update/win/WinInetLibrary.h"
#include "util/DebugLog.h"
#include "util/Megabytes.h"
#include "util/win/SystemQueries.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

inline const char* kSpanDiskKey = "HKEY_CURRENT_USER\\Software\\Varnholt\\Brisel\\SpanDisk";

// The package works out the space itself and is given a way to ask for a drive root's cluster
// size, so the figure can follow the target drive's allocation unit.
double RequiredSpace(const std::string& folder, const TGFileInfo& package) {
  return package.RequiredSpace(folder, [](const std::string& root) { return ClusterSize(root); });
}

// Creates folder only when nothing has that name yet.
FolderCreation CreateFolderExclusively(const std::string& folder) {
  // ERROR_ALREADY_EXISTS means the name is taken, so the caller can try another; any other failure
  // counts as Failed.
  if (CreateDirectoryA(folder.c_str(), nullptr)) return FolderCreation::Created;
  return GetLastError() == ERROR_ALREADY_EXISTS ? FolderCreation::NameTaken : FolderCreation::Failed;
}

// A new extraction folder on the fixed drive C, D or E with the most free space; empty
// when there is no such drive or no new folder could be made there. Its guessable name
// may have been taken by another user of the machine: such a folder is skipped, never
// used or deleted.
std::string MakeAlternativeFolder() {
  // One entry per candidate letter, holding whether it is fixed and its free space;
  // ChooseAlternativeDrive returns 0 when none qualifies.
  std::vector<DriveSpace> drives;
  for (char letter : {'C', 'D', 'E'}) {
    const std::string root = std::string(1, letter) + ":\\";
    drives.push_back({letter, GetDriveTypeA(root.c_str()) == DRIVE_FIXED, FreeSpace(root)});
  }
  const char letter = ChooseAlternativeDrive(drives);
  if (letter == 0) return std::string();
  const std::string root = AlternativeTempRoot(letter, FolderExists(std::string(1, letter) + ":\\TEMP"));
  // The number is folded into the inclusive bounds. For bounds of 100 and 199, say, the span is
  // 100, and a tick-and-pid mix of 12345 gives 100 + 45 = 145.
  const int span = kAlternativeNumberHigh - kAlternativeNumberLow + 1;
  const int number = kAlternativeNumberLow + static_cast<int>((GetTickCount() ^ GetCurrentProcessId()) % span);
  return CreateAlternativeFolder(root, number, CreateFolderExclusively);
}

// Only the exact text "1" turns the prompt on; a missing value reads as "0".
bool ForcePrompt() { return ReadRegistryString(kSpanDiskKey, "ForcePrompt", "0") == "1"; }

}  // namespace

bool TempSpaceOk(const std::string& folder, const TGFileInfo& package) {
  return stub::TempSpaceOk(RequiredSpace(folder, package), FreeSpace(folder), FolderExists(folder));
}

// An empty question means there is nothing to warn about, so the run goes on without a box;
// otherwise the answer in the box decides.
bool ConfirmTempSpace(const std::string& folder, const TGFileInfo& package) {
  const std::string question = TempSpaceQuestion(folder, RequiredSpace(folder, package), FreeSpace(folder),
                                                 package.ShowTempDriveNotice(), MegabytesText);
  if (question.empty()) return true;
  return MsgBoxConfirm(BoxOwnerMode::kCaptionHeader, question, LangText(lang::kConfirmCaption), LangCharset(),
                       LangText(lang::kButtonLabels), 0);
}

bool RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                bool foreground, const std::string& extraText) {
  const SetupRunMode mode(foreground);
  const TGFileInfo package(packagePath);
  const MainWindowHandles& window = MainWindow();
  // The bar is shown only when the package asks for it and the window actually has one.
  if (package.ShowActivityBar() && window.activityBar) ShowWindow(window.activityBar, SW_SHOW);
  SetProgressLabel(window.statusText, LangText(lang::kExtractingLabel), LangFontName(), LangCharset(), LangFontSize());

  std::string extractionFolder = folder;
  std::string alternativeFolder;
  // When no alternative folder can be made, extraction still goes into the original folder.
  if (!TempSpaceOk(folder, package)) {
    alternativeFolder = MakeAlternativeFolder();
    if (!alternativeFolder.empty()) extractionFolder = alternativeFolder;
  }
  TraceLine(std::string("========= ForegroundOp=") + TrueFalse(foreground) + " ==========");

  bool completed = false;
  // Hidden runs skip the question. The check looks at extractionFolder, which may already be the
  // alternative folder.
  if (!foreground || ConfirmTempSpace(extractionFolder, package)) {
    ExtractionHostWin host(LangText(lang::kAttentionCaption), LangText(lang::kButtonLabels), LangCharset());
    // The main window becomes visible only in foreground runs; hidden runs keep it hidden
    // throughout.
    if (foreground && window.window) ShowWindow(window.window, SW_SHOW);
    PauseFor(Pause::BeforeExtraction);
    ExtractionRequest request;
    request.packagePath = packagePath;
    request.folder = extractionFolder;
    request.agentName = agentName;
    request.forcePrompt = ForcePrompt();
    request.diskPrompt = LangText(lang::kInsertDisk);
    request.progress = ProgressDriver;
    request.unattended = !foreground;
    const ExtractionResult result = ExtractPackage(request, host);
    PauseFor(Pause::AfterExtraction);
    // A stopped extraction has reported its error already and starts no engine.
    if (!result.engineEntry.empty() && result.ok && !result.stopped) {
      EngineCommandInputs engine;
      engine.extractionFolder = extractionFolder;
      engine.engineEntry = result.engineEntry;
      engine.extraText = extraText;
      engine.threadId = GetCurrentThreadId();
      engine.stubPath = OwnExecutablePath();
      engine.isAgent = OwnPackage().IsAgent() != 0;
      // completed is set only here. A declined confirmation, a failed extraction or an empty
      // engine entry leaves it false.
      completed = LaunchEngine(engine, foreground, window.window).completed;
    }
    if (!result.ok) ReportSetupError(LangText(lang::kBadChecksum));
  }
  // Runs on every path, including a declined confirmation, so a folder made for this run does not
  // outlive it.
  if (!alternativeFolder.empty()) DeleteTree(alternativeFolder);
  return completed;
}

void RunPlainPackage(HWND mainWindow) {
  // Killed first, because the run pumps messages while it pauses and the timer would otherwise
  // trigger this step again.
  KillTimer(mainWindow, kMainTimerId);
  const StubProcess& stub = CurrentStub();
  const TGFileInfo& own = OwnPackage();
  const bool hidden = HiddenRun(stub.switches, own);
  const SetupRunMode mode(!hidden);
  if (own.DownloadPackage()) {
    RunDownloadPackageOfStub();
  } else {
    const std::string firstVolume = stub.switches.Text("/SpanDiskFName1=");
    // A first span volume named on the command line takes precedence over the stub itself as the
    // package to extract.
    const std::string packagePath = firstVolume.empty() ? stub.stubPath : firstVolume;
    // An agent name is passed only when the package installs an agent; otherwise it is empty.
    RunPackage(WorkingFolder(), packagePath, own.InstallAgent() ? own.ConfigField(2) : std::string(), !hidden,
               stub.switches.Tail());
  }
  DeleteWorkingFolder();
  PostQuitMessage(0);
}

void InstallPackageRunner() {
  MainFlowHooks& hooks = Hooks();
  // The hook carries the window as an integer and is cast back to HWND here.
  hooks.runPlainPackage = [](std::uintptr_t window) { RunPlainPackage(reinterpret_cast<HWND>(window)); };
  hooks.closeHttp = WinInetUnload;
}

}  // namespace stub
