// The agent's settings over the running stub: its folder and the file names from its own
// package; the "/TRANSIENTx=" hand-over of the start-up goes to their overrides.
#pragma once
#include "core/MainFlowParts.h"
#include "update/UpdateSettings.h"

namespace stub {

UpdateSettings& StubUpdateSettings();

// The main flow's part that parses "/TRANSIENTx=" into the overrides.
TransientSettingsPart& TransientSettingsOfStub();

}  // namespace stub
