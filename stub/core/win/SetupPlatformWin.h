// The setup runs' platform on Win32: the stub's main window and boxes in the package's
// language, drives, folders, the extraction host, the engine launcher, WinINet transfers
// and Authenticode.
#pragma once
#include <memory>

#include "core/SetupFlow.h"
#include "core/SetupPlatform.h"
#include "format/TGFileInfo.h"

namespace stub {

class SetupPlatformWin : public SetupPlatform {
 public:
  std::string Text(const char* key) override;
  void SetStatusText(const std::string& text) override;
  void ShowActivityBar() override;
  void ShowMainWindow() override;
  void Wait(unsigned ms) override;
  bool Confirm(const std::string& question) override;
  void ShowError(const std::string& text) override;
  void ResetProgress() override;
  void SetExitCode(std::uint32_t code) override;

  SetupPackageFlags ReadPackageFlags(const std::string& packagePath) override;
  double RequiredSpace(const std::string& packagePath, const std::string& folder) override;
  double FreeSpace(const std::string& folder) override;
  bool FolderExists(const std::string& folder) override;
  bool FixedDrive(const std::string& root) override;
  std::uint32_t VaryingNumber() override;
  FolderCreation CreateFolderExclusively(const std::string& folder) override;
  void DeleteTree(const std::string& folder) override;
  std::string WorkingFolder() override;
  void DeleteWorkingFolder() override;
  bool ForcePrompt() override;

  ExtractionResult Extract(const ExtractionRequest& request, SetupErrorReporter& errors) override;
  std::uint32_t ThreadId() override;
  EngineRun RunEngine(const EngineCommandInputs& inputs, bool foreground) override;

  bool FileExists(const std::string& path) override;
  std::string OwnFolder(bool trailingBackslash) override;
  std::string TemporaryFolder() override;
  bool InternetConnected(std::string& reason) override;
  SetupTransfer Download(bool withWindow, const std::string& url, const std::string& target) override;
  void RemoveFile(const std::string& path) override;
  AuthenticodeFindings ReadAuthenticode(const std::string& path) override;
  std::string PageHead(const std::string& path) override;
  std::string PackageDownloadToken(const std::string& path) override;
  void WriteStubAgentCopy(const std::string& agentName) override;

 private:
  // The package last asked about, read once for its flags and its space table.
  const TGFileInfo& Package(const std::string& path);
  std::unique_ptr<TGFileInfo> package_;
  std::string packagePath_;
};

// What a run takes from the running stub's command line and own package.
SetupContext OwnSetupContext();

}  // namespace stub
