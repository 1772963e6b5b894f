/*
 * StubUpdateSettings builds one UpdateSettings on its first call from the host, the stub's own
 * folder and its package's file names. The transient part hands each "/TRANSIENTx=" text to that
 * same object's overrides.
 */
#include "update/win/UpdateSettingsWin.h"

#include "core/win/StubStartup.h"
#include "util/win/HostSystemWin.h"
#include "util/win/SystemQueries.h"

namespace stub {

UpdateSettings& StubUpdateSettings() {
  static UpdateSettings settings(SystemHost(), OwnFolder(false), OwnPackage().InfoFileName(),
                                 OwnPackage().OriginalSetupFileName());
  return settings;
}

namespace {

class TransientOverridesPart : public TransientSettingsPart {
 public:
  void Apply(const std::string& text) override { StubUpdateSettings().Overrides().Parse(text); }
};

}  // namespace

TransientSettingsPart& TransientSettingsOfStub() {
  static TransientOverridesPart part;
  return part;
}

}  // namespace stub
