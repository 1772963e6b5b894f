// What the setup runs (the plain run, the run of a setup file that is downloaded first,
// and the package run the update agent shares) ask of the system: the main window and
// its boxes, drives and folders, the extraction, the engine, the transfer and the files
// of the downloaded setup. The Windows binding implements it over Win32
// (core/win/SetupPlatformWin.cpp); the native tests supply a made-up one.
#pragma once
#include <cstdint>
#include <string>

#include "core/EngineCommand.h"
#include "core/Extraction.h"
#include "core/TempSpace.h"
#include "update/PublisherCheck.h"

namespace stub {

// Where the errors of a run go; the run decides between a box and the trace.
class SetupErrorReporter {
 public:
  virtual ~SetupErrorReporter() = default;
  // True when the run may go on (a person has seen the box); false in a hidden run.
  virtual bool ReportSetupError(const std::string& text) = 0;
};

// What the run reads from a package before it extracts it.
struct SetupPackageFlags {
  bool showActivityBar = false;
  bool showTempDriveNotice = false;
};

// The engine's run as far as the system could take it.
struct EngineRun {
  bool started = false;        // the engine's process was created
  bool completed = false;      // the engine removed the completion atom before it ended
  std::uint32_t exitCode = 0;  // the engine's exit code, when it was started
  std::string startFailure;    // the error box text when it could not be started
};

struct SetupTransfer {
  std::string error;           // empty on success
  bool targetWritten = false;  // the target file holds the whole transfer
};

class SetupPlatform {
 public:
  virtual ~SetupPlatform() = default;

  // ---- the main window, its boxes and the process's result
  virtual std::string Text(const char* key) = 0;  // the language entry's text
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void ShowActivityBar() = 0;  // when the window has one
  virtual void ShowMainWindow() = 0;   // when there is one
  // Waits, dispatching window messages meanwhile; 0: only the pending ones.
  virtual void Wait(unsigned ms) = 0;
  virtual bool Confirm(const std::string& question) = 0;  // Yes/No box; true for Yes
  virtual void ShowError(const std::string& text) = 0;    // error box
  virtual void ResetProgress() = 0;                       // the bars back to their start
  virtual void SetExitCode(std::uint32_t code) = 0;

  // ---- the package to extract, drives and folders
  virtual SetupPackageFlags ReadPackageFlags(const std::string& packagePath) = 0;
  // Bytes the package needs on folder's drive (its cluster size decides).
  virtual double RequiredSpace(const std::string& packagePath, const std::string& folder) = 0;
  virtual double FreeSpace(const std::string& folder) = 0;
  virtual bool FolderExists(const std::string& folder) = 0;
  virtual bool FixedDrive(const std::string& root) = 0;
  // A number that differs between runs (picks the alternative folder's first name).
  virtual std::uint32_t VaryingNumber() = 0;
  // Creates folder only when nothing has that name yet.
  virtual FolderCreation CreateFolderExclusively(const std::string& folder) = 0;
  virtual void DeleteTree(const std::string& folder) = 0;
  // The plain run's working folder (made on first use) and its removal.
  virtual std::string WorkingFolder() = 0;
  virtual void DeleteWorkingFolder() = 0;
  // Every further volume is asked for, even one that is present.
  virtual bool ForcePrompt() = 0;

  // ---- extraction and engine
  // Extracts as asked; errors on the way go to errors.
  virtual ExtractionResult Extract(const ExtractionRequest& request, SetupErrorReporter& errors) = 0;
  virtual std::uint32_t ThreadId() = 0;  // the stub's main thread (names the completion atom)
  // Starts the engine (shown when foreground), hides the main window and waits for the
  // engine and its dialog window, with the pauses of a run attended as foreground says.
  virtual EngineRun RunEngine(const EngineCommandInputs& inputs, bool foreground) = 0;

  // ---- the setup file that is downloaded first
  virtual bool FileExists(const std::string& path) = 0;
  virtual std::string OwnFolder(bool trailingBackslash) = 0;
  virtual std::string TemporaryFolder() = 0;  // with a trailing backslash
  virtual bool InternetConnected(std::string& reason) = 0;
  // withWindow: the main window owns the transfer (shown while it runs).
  virtual SetupTransfer Download(bool withWindow, const std::string& url, const std::string& target) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  virtual AuthenticodeFindings ReadAuthenticode(const std::string& path) = 0;
  virtual std::string PageHead(const std::string& path) = 0;  // the first 1,000 bytes
  // The package file's download token, unscrambled (empty when it is no package).
  virtual std::string PackageDownloadToken(const std::string& path) = 0;
  // Writes the stub itself, cut at the end of its package and marked as agent, into the
  // working folder under agentName.
  virtual void WriteStubAgentCopy(const std::string& agentName) = 0;
};

}  // namespace stub
