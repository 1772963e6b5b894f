// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/SetupFlow.h"

#include <utility>
#include <vector>

#include "core/RunPacing.h"
#include "core/StubExitCode.h"
#include "update/DownloadRules.h"
#include "update/HtmlErrorPage.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/Megabytes.h"
#include "util/PathText.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

inline const char* kCancelled = "!";  // the user declined: no message

// The setup file's size from the download block (bytes, decimal); 0 when it is none.
double SetupFileSize(const std::string& text) {
  std::int64_t bytes = 0;
  return ParseInt64(text, bytes) ? static_cast<double>(bytes) : 0;
}

}  // namespace

SetupFlow::SetupFlow(SetupPlatform& platform, SetupContext context)
    : platform_(platform), context_(std::move(context)) {}

bool SetupFlow::ReportSetupError(const std::string& text) {
  platform_.SetExitCode(kSetupFailedExitCode);
  if (!attended_) {
    TracePid(HiddenErrorTraceText(text));
    return false;
  }
  platform_.ShowError(text);
  return true;
}

void SetupFlow::PauseFor(Pause point) { platform_.Wait(RunPacing(attended_).PauseMs(point)); }

bool SetupFlow::TempSpaceOk(const std::string& folder, const std::string& packagePath) {
  return stub::TempSpaceOk(platform_.RequiredSpace(packagePath, folder), platform_.FreeSpace(folder),
                           platform_.FolderExists(folder));
}

bool SetupFlow::ConfirmTempSpace(const std::string& folder, const std::string& packagePath, bool showNotice) {
  const std::string question = TempSpaceQuestion(folder, platform_.RequiredSpace(packagePath, folder),
                                                 platform_.FreeSpace(folder), showNotice, MegabytesText);
  if (question.empty()) return true;
  return platform_.Confirm(question);
}

// A new extraction folder on the fixed drive C, D or E with the most free space; empty
// when there is no such drive or no new folder could be made there. Its guessable name
// may have been taken by another user of the machine: such a folder is skipped, never
// used or deleted.
std::string SetupFlow::MakeAlternativeFolder() {
  std::vector<DriveSpace> drives;
  for (char letter : {'C', 'D', 'E'}) {
    const std::string root = std::string(1, letter) + ":\\";
    const bool fixed = platform_.FixedDrive(root);
    drives.push_back({letter, fixed, platform_.FreeSpace(root)});
  }
  const char letter = ChooseAlternativeDrive(drives);
  if (letter == 0) return std::string();
  const std::string root = AlternativeTempRoot(letter, platform_.FolderExists(std::string(1, letter) + ":\\TEMP"));
  const std::uint32_t span = kAlternativeNumberHigh - kAlternativeNumberLow + 1;
  const int number = kAlternativeNumberLow + static_cast<int>(platform_.VaryingNumber() % span);
  return CreateAlternativeFolder(
      root, number, [this](const std::string& folder) { return platform_.CreateFolderExclusively(folder); });
}

bool SetupFlow::RunEngine(const std::string& extractionFolder, const std::string& engineEntry,
                          const std::string& extraText, bool foreground) {
  EngineCommandInputs engine;
  engine.extractionFolder = extractionFolder;
  engine.engineEntry = engineEntry;
  engine.extraText = extraText;
  engine.threadId = platform_.ThreadId();
  engine.stubPath = context_.stubPath;
  engine.isAgent = context_.isAgent;
  const EngineRun run = platform_.RunEngine(engine, foreground);
  if (!run.started) {
    ReportSetupError(run.startFailure);
    return false;
  }
  platform_.SetExitCode(run.exitCode);
  return run.completed;
}

bool SetupFlow::RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                           bool foreground, const std::string& extraText) {
  const RunMode mode(*this, foreground);
  const SetupPackageFlags package = platform_.ReadPackageFlags(packagePath);
  if (package.showActivityBar) platform_.ShowActivityBar();
  platform_.SetStatusText(platform_.Text(lang::kExtractingLabel));

  std::string extractionFolder = folder;
  std::string alternativeFolder;
  if (!TempSpaceOk(folder, packagePath)) {
    alternativeFolder = MakeAlternativeFolder();
    if (!alternativeFolder.empty()) extractionFolder = alternativeFolder;
  }
  TraceLine(std::string("========= ForegroundOp=") + TrueFalse(foreground) + " ==========");

  bool completed = false;
  if (!foreground || ConfirmTempSpace(extractionFolder, packagePath, package.showTempDriveNotice)) {
    if (foreground) platform_.ShowMainWindow();
    PauseFor(Pause::BeforeExtraction);
    ExtractionRequest request;
    request.packagePath = packagePath;
    request.folder = extractionFolder;
    request.agentName = agentName;
    request.forcePrompt = platform_.ForcePrompt();
    request.diskPrompt = platform_.Text(lang::kInsertDisk);
    request.unattended = !foreground;
    const ExtractionResult result = platform_.Extract(request, *this);
    PauseFor(Pause::AfterExtraction);
    // A stopped extraction has reported its error already and starts no engine.
    if (!result.engineEntry.empty() && result.ok && !result.stopped)
      completed = RunEngine(extractionFolder, result.engineEntry, extraText, foreground);
    if (!result.ok) ReportSetupError(platform_.Text(lang::kBadChecksum));
  }
  if (!alternativeFolder.empty()) platform_.DeleteTree(alternativeFolder);
  return completed;
}

void SetupFlow::RunPlainPackage() {
  const RunMode mode(*this, !context_.hidden);
  if (context_.downloadPackage) {
    RunDownloadPackageOfStub();
  } else {
    const std::string packagePath = context_.firstVolume.empty() ? context_.stubPath : context_.firstVolume;
    RunPackage(platform_.WorkingFolder(), packagePath, context_.installAgent ? context_.agentName : std::string(),
               !context_.hidden, context_.extraText);
  }
  platform_.DeleteWorkingFolder();
}

void SetupFlow::RunDownloadPackageOfStub() {
  if (context_.installAgent && !context_.agentName.empty()) platform_.WriteStubAgentCopy(context_.agentName);
  std::string source = context_.downloadFolder;
  if (!context_.alwaysDownload && platform_.FileExists(platform_.OwnFolder(true) + context_.setupName))
    source = platform_.OwnFolder(false);
  RunDownloadPackage(platform_.WorkingFolder(), source, context_.setupName);
}

// The box text when the stub names an update publisher and the setup file is not signed
// by it (a server's error page in its place gets the not-found text); empty when it is
// signed by it, or when the stub names none.
std::string SetupFlow::SignatureRefusal(const std::string& setupFile, const std::string& url) {
  const std::string& publisher = context_.publisher;
  const PublisherDecision decision =
      DecidePublisher(publisher, publisher.empty() ? AuthenticodeFindings() : platform_.ReadAuthenticode(setupFile));
  if (decision.Accepted()) return std::string();
  TracePid(" Setup file refused: " + decision.reason);
  const std::string refusal =
      ReplaceAll(platform_.Text(lang::kBadSignature), "<PUBLISHER>", publisher) + "<P><P>(" + decision.reason + ")";
  return BuildNotFoundMessage(platform_.PageHead(setupFile), url, refusal, false);
}

void SetupFlow::RunDownloadPackage(const std::string& workingFolder, const std::string& source,
                                   const std::string& setupName) {
  const bool hidden = context_.hidden;
  const RunMode mode(*this, !hidden);
  const std::string folder = WithoutTrailingSeparators(source);
  const std::string url = folder + "/" + setupName;

  std::string error;
  std::string setupFile = folder + "\\" + setupName;
  bool downloaded = false;
  if (!platform_.FileExists(setupFile)) {
    platform_.SetStatusText(platform_.Text(lang::kDownloadingLabel));
    if (context_.confirmDownload && !hidden) {
      const std::string question = ReplaceAll(platform_.Text(lang::kDownloadQuestion), "<SIZE>",
                                              MegabytesText(SetupFileSize(context_.setupSize)));
      if (!platform_.Confirm(question)) error = kCancelled;
    }
    std::string reason;
    if (error.empty() && !platform_.InternetConnected(reason))
      error = platform_.Text(lang::kNoConnection) + (reason.empty() ? std::string() : "<P><P>" + reason);
    setupFile = platform_.TemporaryFolder() + setupName;
    if (error.empty()) {
      const SetupTransfer result = platform_.Download(!hidden, url, setupFile);
      error = result.error;
      downloaded = error.empty() && result.targetWritten;
      // A transfer that ended short left the side file and whatever lay at the target:
      // that is no setup file of this download.
      if (error.empty() && !downloaded) error = ReadFailedText(DownloadDisplayName(url), std::string(), std::string());
      PauseFor(Pause::AfterDownload);
      platform_.ResetProgress();
      PauseFor(Pause::AfterProgressReset);
    }
  }
  if (error.empty()) error = SignatureRefusal(setupFile, url);
  if (error.empty() && platform_.PackageDownloadToken(setupFile) != context_.downloadToken)
    error = BuildNotFoundMessage(platform_.PageHead(setupFile), url, "Bad Secret Token!", false);
  if (error.empty()) RunPackage(workingFolder, setupFile, std::string(), !hidden, context_.extraText);
  if (downloaded) platform_.RemoveFile(setupFile);
  if (!error.empty() && error != kCancelled) ReportSetupError(error);
}

}  // namespace stub
