#include "core/win/PackageRun.h"

#include <windows.h>

#include "core/SetupFlow.h"
#include "core/win/MainWindow.h"
#include "core/win/SetupPlatformWin.h"
#include "update/win/WinInetLibrary.h"

namespace stub {

namespace {

class PackageRunner : public PlainRunPart {
 public:
  void RunPlainPackage(std::uintptr_t mainWindow) override {
    const HWND window = reinterpret_cast<HWND>(mainWindow);
    KillTimer(window, kMainTimerId);
    SetupPlatformWin platform;
    SetupFlow(platform, OwnSetupContext()).RunPlainPackage();
    PostQuitMessage(0);
  }
};

class WinInetConnection : public HttpConnectionPart {
 public:
  void Close() override { WinInetUnload(); }
};

}  // namespace

bool RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                bool foreground, const std::string& extraText) {
  SetupPlatformWin platform;
  return SetupFlow(platform, OwnSetupContext()).RunPackage(folder, packagePath, agentName, foreground, extraText);
}

PlainRunPart& PackageRunnerPart() {
  static PackageRunner runner;
  return runner;
}

HttpConnectionPart& HttpConnection() {
  static WinInetConnection connection;
  return connection;
}

}  // namespace stub
