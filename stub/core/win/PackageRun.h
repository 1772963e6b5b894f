// Running a package: the plain stub's timer step, the package runner the update agent
// shares, the temporary-space check, and the setup file that is downloaded first.
#pragma once
#include <windows.h>

#include <string>

#include "format/TGFileInfo.h"

namespace stub {

// The timer step of a plain stub: stops the timer, runs the own package (or downloads
// the setup file first), deletes the working folder and ends the message loop.
void RunPlainPackage(HWND mainWindow);

// Extracts the package into folder (or into an alternative temporary folder when the
// folder's drive lacks space), starts its engine and waits for it. agentName: write the
// automatic-update agent copy under this name (may be empty). foreground: ask the user,
// show the windows and pause between the steps; else run hidden (SetupRunMode): no
// questions, no pauses, and an error is traced and ends the run instead of a box.
// extraText: goes to the engine's command line. True when the engine reported
// completion by removing the completion atom.
bool RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                bool foreground, const std::string& extraText);

// Whether the space the package needs on folder's drive is less than the free space
// there, and the folder exists.
bool TempSpaceOk(const std::string& folder, const TGFileInfo& package);
// The temporary-space notice or warning as a Yes/No question (only when the package asks
// for the notice or the space is short); true when the user may go on.
bool ConfirmTempSpace(const std::string& folder, const TGFileInfo& package);

// Finds the setup file in source (a URL folder or a local folder), downloading it to the
// temporary folder when it is not a local file, checks its token against the stub's own
// and runs it. Errors are reported through ReportSetupError.
void RunDownloadPackage(const std::string& workingFolder, const std::string& source, const std::string& setupName);

// Step of the plain run for a stub whose package is downloaded: the agent copy of the
// stub when the package asks for one, then RunDownloadPackage from the download block's
// folder URL, or from the stub's own folder when the setup file lies there and need not
// be downloaded.
void RunDownloadPackageOfStub();

// Installs RunPlainPackage as the main window's timer step and the HTTP clean-up at the
// end of the message loop.
void InstallPackageRunner();

}  // namespace stub
