// Program entry of pkgstub.exe.
#include <windows.h>

#include "core/win/PackageRun.h"
#include "core/win/StubStartup.h"
#include "ui/win/UiHooks.h"
#include "update/win/AgentWin.h"
#include "update/win/UpdateSettingsWin.h"
#include "util/win/SystemLibrary.h"
#include "util/win/TraceViewerSink.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything loads a DLL: none from the program's folder or the current folder.
  stub::RestrictDllSearchToSystemFolder();
  stub::InstallTraceViewerSink();
  // Parts that fill the main flow's hooks (core/MainFlowHooks.h) install them here.
  stub::InstallUserInterface();
  stub::InstallUpdateSettings();
  stub::InstallPackageRunner();
  stub::InstallUpdateAgent();
  return stub::RunStub();
}
