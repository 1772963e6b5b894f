// Program entry of pkgstub.exe.
#include <windows.h>

#include "core/MainFlowParts.h"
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
  // The parts the main flow hands work to (core/MainFlowParts.h).
  stub::MainFlowParts parts;
  parts.look = &stub::SetUpUserInterface();
  parts.transientSettings = &stub::TransientSettingsOfStub();
  parts.plainRun = &stub::PackageRunnerPart();
  parts.http = &stub::HttpConnection();
  parts.agent = &stub::UpdateAgentPart();
  return stub::RunStub(parts);
}
