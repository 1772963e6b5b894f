// The stub's entry with a package run that only sets the exit code, so that a test can
// check how the code set by the package run becomes the process exit code:
//   exitcode_probe.exe /ExitWith=N
#include <windows.h>

#include "core/MainFlowParts.h"
#include "core/StubExitCode.h"
#include "core/win/StubStartup.h"
#include "util/win/TraceViewerSink.h"

namespace {

class ExitCodeRun : public stub::PlainRunPart {
 public:
  void RunPlainPackage(std::uintptr_t window) override {
    KillTimer(reinterpret_cast<HWND>(window), 1);
    stub::SetStubExitCode(static_cast<std::uint32_t>(stub::CurrentStub().switches.Number("/ExitWith=", 0)));
    PostQuitMessage(0);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  stub::InstallTraceViewerSink();
  ExitCodeRun run;
  stub::MainFlowParts parts;
  parts.plainRun = &run;
  return stub::RunStub(parts);
}
