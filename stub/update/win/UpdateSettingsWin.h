// The agent's settings over the running stub: its folder and the file names from its own
// package; the "/TRANSIENTx=" hand-over of the start-up goes to their overrides.
#pragma once
#include "update/UpdateSettings.h"

namespace stub {

UpdateSettings& StubUpdateSettings();

// Installs the main flow's hook that parses "/TRANSIENTx=" into the overrides.
void InstallUpdateSettings();

}  // namespace stub
