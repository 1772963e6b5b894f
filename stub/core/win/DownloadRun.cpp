// The plain run of a stub whose setup file is downloaded (or found next to it) first.
#include "core/MainFlowHooks.h"
#include "core/StubAgentCopy.h"
#include "core/win/MainWindow.h"
#include "core/win/PackageRun.h"
#include "core/win/SetupRunMode.h"
#include "core/win/StubStartup.h"
#include "core/win/WorkingFolderWin.h"
#include "format/PackageFile.h"
#include "ui/LanguageStrings.h"
#include "ui/win/MsgBox.h"
#include "ui/win/ProgressWin.h"
#include "update/DownloadRules.h"
#include "update/HtmlErrorPage.h"
#include "update/win/Authenticode.h"
#include "update/win/HttpDownload.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/Megabytes.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

inline const char* kCancelled = "!";  // the user declined: no message

// The stub itself, cut at the end of its package and marked as agent, as working folder
// + agent name with the stub's file date.
void WriteStubAgentCopy(const std::string& agentName) {
  const std::string stubPath = OwnExecutablePath();
  pkg::PackageFile file(stubPath);
  const std::string bytes = StubAgentCopyBytes(file);
  if (bytes.empty()) return;
  const std::string path = WorkingFolder() + "\\" + FileNamePart(agentName);
  WriteFileData(path, bytes.data(), bytes.size(), FileDosDateTime(stubPath), false);
}

// The setup file's size from the download block (bytes, decimal); 0 when it is none.
double SetupFileSize(const std::string& text) {
  std::int64_t bytes = 0;
  return ParseInt64(text, bytes) ? static_cast<double>(bytes) : 0;
}

// The box text when the stub names an update publisher and the setup file is not signed
// by it (a server's error page in its place gets the not-found text); empty when it is
// signed by it, or when the stub names none.
std::string SignatureRefusal(const TGFileInfo& own, const std::string& setupFile, const std::string& url) {
  const PublisherDecision decision = CheckPackagePublisher(own.UpdatePublisher(), setupFile);
  if (decision.Accepted()) return std::string();
  TracePid(" Setup file refused: " + decision.reason);
  const std::string refusal = ReplaceAll(LangText(lang::kBadSignature), "<PUBLISHER>", own.UpdatePublisher()) +
                              "<P><P>(" + decision.reason + ")";
  return BuildNotFoundMessage(PageHeadOfFile(setupFile), url, refusal, false);
}

}  // namespace

void RunDownloadPackageOfStub() {
  const TGFileInfo& own = OwnPackage();
  if (own.InstallAgent() && !own.ConfigField(2).empty()) WriteStubAgentCopy(own.ConfigField(2));
  std::string source = own.DownloadField(0);
  const std::string setupName = own.DownloadField(1);
  if (!own.AlwaysDownload() && FileExists(OwnFolder(true) + setupName)) source = OwnFolder(false);
  RunDownloadPackage(WorkingFolder(), source, setupName);
}

void RunDownloadPackage(const std::string& workingFolder, const std::string& source, const std::string& setupName) {
  const StubProcess& stub = CurrentStub();
  const TGFileInfo& own = OwnPackage();
  const bool hidden = HiddenRun(stub.switches, own);
  const SetupRunMode mode(!hidden);
  const std::string folder = WithoutTrailingSeparators(source);
  const std::string url = folder + "/" + setupName;

  std::string error;
  std::string setupFile = folder + "\\" + setupName;
  bool downloaded = false;
  if (!FileExists(setupFile)) {
    SetProgressLabel(MainWindow().statusText, LangText(lang::kDownloadingLabel), LangFontName(), LangCharset(),
                     LangFontSize());
    if (own.ConfirmDownload() && !hidden) {
      const std::string question =
          ReplaceAll(LangText(lang::kDownloadQuestion), "<SIZE>", MegabytesText(SetupFileSize(own.DownloadField(4))));
      if (!MsgBoxConfirm(BoxOwnerMode::kCaptionHeader, question, LangText(lang::kConfirmCaption), LangCharset(),
                         LangText(lang::kButtonLabels), 0))
        error = kCancelled;
    }
    std::string reason;
    if (error.empty() && !InternetIsConnected(reason))
      error = LangText(lang::kNoConnection) + (reason.empty() ? std::string() : "<P><P>" + reason);
    setupFile = TemporaryFolder(true) + setupName;
    if (error.empty()) {
      const HttpDownloadResult result = HTTP_DownloadFile_Incremental(
          hidden ? nullptr : MainWindow().window, url, setupFile, &ProcessProgBar(), std::string(), std::string());
      error = result.error;
      downloaded = error.empty() && result.targetWritten;
      // A transfer that ended short left the side file and whatever lay at the target:
      // that is no setup file of this download.
      if (error.empty() && !downloaded) error = ReadFailedText(DownloadDisplayName(url), std::string(), std::string());
      PauseFor(Pause::AfterDownload);
      ProgressDriver(kProgressStart, 0, 10, nullptr, 1, 0);
      PauseFor(Pause::AfterProgressReset);
    }
  }
  if (error.empty()) error = SignatureRefusal(own, setupFile, url);
  if (error.empty()) {
    const TGFileInfo setup(setupFile);
    if (!setup.SameToken(own)) error = BuildNotFoundMessage(PageHeadOfFile(setupFile), url, "Bad Secret Token!", false);
  }
  if (error.empty()) RunPackage(workingFolder, setupFile, std::string(), !hidden, stub.switches.Tail());
  if (downloaded) DeleteFileA(setupFile.c_str());
  if (!error.empty() && error != kCancelled) ReportSetupError(error);
}

}  // namespace stub
