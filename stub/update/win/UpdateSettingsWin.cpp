#include "update/win/UpdateSettingsWin.h"

#include "core/MainFlowHooks.h"
#include "core/win/StubStartup.h"
#include "util/win/HostSystemWin.h"
#include "util/win/SystemQueries.h"

namespace stub {

UpdateSettings& StubUpdateSettings() {
  static UpdateSettings settings(SystemHost(), OwnFolder(false), OwnPackage().InfoFileName(),
                                 OwnPackage().OriginalSetupFileName());
  return settings;
}

void InstallUpdateSettings() {
  Hooks().applyTransientSettings = [](const std::string& text) { StubUpdateSettings().Overrides().Parse(text); };
}

}  // namespace stub
