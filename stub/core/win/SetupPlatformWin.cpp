/*
 * Implements the SetupPlatform interface on Win32, so that the portable setup runs can reach the
 * stub's main window, its message boxes in the package's language, drive and folder queries,
 * extraction, the engine launcher, WinINet downloads and Authenticode checks. Nearly every method
 * forwards straight to a stub helper. The one piece of state is a cached TGFileInfo for the
 * package path last asked about, which ReadPackageFlags and RequiredSpace share. Extract and
 * RunEngine tie the portable requests to ProgressDriver and to the main window handle.
 * OwnSetupContext collects what a run needs from the current stub's command line and its own
 * package.
 */
#include "core/win/SetupPlatformWin.h"

#include <windows.h>

#include "core/StubAgentCopy.h"
#include "core/StubExitCode.h"
#include "core/win/EngineLauncher.h"
#include "core/win/ExtractionHostWin.h"
#include "core/win/MainWindow.h"
#include "core/win/StubStartup.h"
#include "core/win/WorkingFolderWin.h"
#include "format/PackageFile.h"
#include "ui/LanguageStrings.h"
#include "ui/ProgressDisplay.h"
#include "ui/win/MsgBox.h"
#include "ui/win/ProgressWin.h"
#include "update/HtmlErrorPage.h"
#include "update/win/Authenticode.h"
#include "update/win/HttpDownload.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

inline const char* kSpanDiskKey = "HKEY_CURRENT_USER\\Software\\Varnholt\\Brisel\\SpanDisk";

}  // namespace

std::string SetupPlatformWin::Text(const char* key) { return LangText(key); }

void SetupPlatformWin::SetStatusText(const std::string& text) {
  // The label is drawn with the language's font name, charset and size, so the text renders in the
  // package's script.
  SetProgressLabel(MainWindow().statusText, text, LangFontName(), LangCharset(), LangFontSize());
}

void SetupPlatformWin::ShowActivityBar() {
  // The activity bar is optional; when its handle is null, nothing is shown.
  if (MainWindow().activityBar) ShowWindow(MainWindow().activityBar, SW_SHOW);
}

void SetupPlatformWin::ShowMainWindow() {
  if (MainWindow().window) ShowWindow(MainWindow().window, SW_SHOW);
}

// Messages keep being dispatched during the wait, so the window stays responsive.
void SetupPlatformWin::Wait(unsigned ms) { WaitPumping(ms); }

bool SetupPlatformWin::Confirm(const std::string& question) {
  return MsgBoxConfirm(BoxOwnerMode::kCaptionHeader, question, LangText(lang::kConfirmCaption), LangCharset(),
                       LangText(lang::kButtonLabels), 0);
}

void SetupPlatformWin::ShowError(const std::string& text) {
  MsgBoxError(BoxOwnerMode::kCaptionHeader, text, LangText(lang::kErrorCaption), LangCharset(),
              LangText(lang::kButtonLabels));
}

void SetupPlatformWin::ResetProgress() { ProgressDriver(kProgressStart, 0, 10, nullptr, 1, 0); }

void SetupPlatformWin::SetExitCode(std::uint32_t code) { SetStubExitCode(code); }

const TGFileInfo& SetupPlatformWin::Package(const std::string& path) {
  // The file is read again only when there is no cache yet or when a different path is asked for.
  // The returned reference stays valid until a call with another path replaces the object.
  if (!package_ || packagePath_ != path) {
    package_ = std::make_unique<TGFileInfo>(path);
    packagePath_ = path;
  }
  return *package_;
}

SetupPackageFlags SetupPlatformWin::ReadPackageFlags(const std::string& packagePath) {
  const TGFileInfo& package = Package(packagePath);
  SetupPackageFlags flags;
  flags.showActivityBar = package.ShowActivityBar();
  flags.showTempDriveNotice = package.ShowTempDriveNotice();
  return flags;
}

double SetupPlatformWin::RequiredSpace(const std::string& packagePath, const std::string& folder) {
  return Package(packagePath).RequiredSpace(folder, [](const std::string& root) { return ClusterSize(root); });
}

double SetupPlatformWin::FreeSpace(const std::string& folder) { return stub::FreeSpace(folder); }

bool SetupPlatformWin::FolderExists(const std::string& folder) { return stub::FolderExists(folder); }

// Removable, network and optical drives, and roots that do not exist, all give false.
bool SetupPlatformWin::FixedDrive(const std::string& root) { return GetDriveTypeA(root.c_str()) == DRIVE_FIXED; }

// Two stubs started in the same tick still get different values, because their process ids differ.
std::uint32_t SetupPlatformWin::VaryingNumber() { return GetTickCount() ^ GetCurrentProcessId(); }

FolderCreation SetupPlatformWin::CreateFolderExclusively(const std::string& folder) {
  if (CreateDirectoryA(folder.c_str(), nullptr)) return FolderCreation::Created;
  // As for the plain runner: an existing name gives NameTaken, so the caller picks another number
  // instead of reusing someone else's folder.
  return GetLastError() == ERROR_ALREADY_EXISTS ? FolderCreation::NameTaken : FolderCreation::Failed;
}

void SetupPlatformWin::DeleteTree(const std::string& folder) { stub::DeleteTree(folder); }

std::string SetupPlatformWin::WorkingFolder() { return stub::WorkingFolder(); }

void SetupPlatformWin::DeleteWorkingFolder() { stub::DeleteWorkingFolder(); }

// True only for the exact registry text "1"; a missing value defaults to "0".
bool SetupPlatformWin::ForcePrompt() { return ReadRegistryString(kSpanDiskKey, "ForcePrompt", "0") == "1"; }

ExtractionResult SetupPlatformWin::Extract(const ExtractionRequest& request, SetupErrorReporter& errors) {
  ExtractionHostWin host(LangText(lang::kAttentionCaption), LangText(lang::kButtonLabels), LangCharset(), errors);
  // The caller's request is copied, so it stays unchanged. Progress always goes to ProgressDriver,
  // whatever the caller set.
  ExtractionRequest withProgress = request;
  withProgress.progress = ProgressDriver;
  return ExtractPackage(withProgress, host);
}

std::uint32_t SetupPlatformWin::ThreadId() { return GetCurrentThreadId(); }

EngineRun SetupPlatformWin::RunEngine(const EngineCommandInputs& inputs, bool foreground) {
  // The main window handle is passed along with the inputs; it may be null if no window was
  // created.
  return LaunchEngine(inputs, foreground, MainWindow().window);
}

bool SetupPlatformWin::FileExists(const std::string& path) { return stub::FileExists(path); }

std::string SetupPlatformWin::OwnFolder(bool trailingBackslash) { return stub::OwnFolder(trailingBackslash); }

std::string SetupPlatformWin::TemporaryFolder() { return stub::TemporaryFolder(true); }

bool SetupPlatformWin::InternetConnected(std::string& reason) { return InternetIsConnected(reason); }

SetupTransfer SetupPlatformWin::Download(bool withWindow, const std::string& url, const std::string& target) {
  // Without a window, the download runs with a null owner. Progress always goes through the
  // process's progress bar.
  const HttpDownloadResult result = HTTP_DownloadFile_Incremental(
      withWindow ? MainWindow().window : nullptr, url, target, &ProcessProgBar(), std::string(), std::string());
  // Only the error and the written flag are passed back to the portable flow.
  SetupTransfer transfer;
  transfer.error = result.error;
  transfer.targetWritten = result.targetWritten;
  return transfer;
}

// The result is ignored, so a missing file is not an error for the caller.
void SetupPlatformWin::RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

AuthenticodeFindings SetupPlatformWin::ReadAuthenticode(const std::string& path) {
  return AuthenticodeFindingsOf(path);
}

std::string SetupPlatformWin::PageHead(const std::string& path) { return PageHeadOfFile(path); }

std::string SetupPlatformWin::PackageDownloadToken(const std::string& path) {
  // Reads the file afresh each time, independently of the cached package.
  return TGFileInfo(path).DownloadToken(true);
}

// The stub itself, cut at the end of its package and marked as agent, as working folder
// + agent name with the stub's file date.
void SetupPlatformWin::WriteStubAgentCopy(const std::string& agentName) {
  const std::string stubPath = OwnExecutablePath();
  pkg::PackageFile file(stubPath);
  const std::string bytes = StubAgentCopyBytes(file);
  // If the stub cannot be cut at the end of its package, nothing is written.
  if (bytes.empty()) return;
  // Only the file-name part of agentName is kept, so any folder in it is dropped and the copy
  // always lands in the working folder.
  const std::string path = stub::WorkingFolder() + "\\" + FileNamePart(agentName);
  WriteFileData(path, bytes.data(), bytes.size(), FileDosDateTime(stubPath), false);
}

SetupContext OwnSetupContext() {
  const StubProcess& stub = CurrentStub();
  const TGFileInfo& own = OwnPackage();
  SetupContext context;
  context.hidden = HiddenRun(stub.switches, own);
  context.stubPath = stub.stubPath;
  context.firstVolume = stub.switches.Text("/SpanDiskFName1=");
  context.extraText = stub.switches.Tail();
  context.isAgent = own.IsAgent() != 0;
  context.installAgent = own.InstallAgent();
  // The agent name is always filled in; installAgent is passed alongside it so the flow can decide
  // whether to use it.
  context.agentName = own.ConfigField(2);
  context.downloadPackage = own.DownloadPackage();
  context.downloadFolder = own.DownloadField(0);
  context.setupName = own.DownloadField(1);
  context.setupSize = own.DownloadField(4);
  context.alwaysDownload = own.AlwaysDownload();
  context.confirmDownload = own.ConfirmDownload();
  context.publisher = own.UpdatePublisher();
  context.downloadToken = own.DownloadToken(true);
  return context;
}

}  // namespace stub
