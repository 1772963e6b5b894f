// Starting the package's engine and waiting for it: the completion atom, the process,
// the engine's dialog window, and the shortcuts an update asks to remove.
#pragma once
#include <windows.h>

#include <string>

#include "core/EngineCommand.h"
#include "core/SetupPlatform.h"

namespace stub {

// Builds the command line, adds the completion atom, starts the engine (shown normally
// when foreground, else hidden), hides mainWindow and waits: for the process (its exit
// code is returned), then for the engine's dialog window, with the pauses of a run that
// is attended when foreground. When the engine removed the atom the shortcuts the update
// settings name are deleted as they ask. An engine that cannot be started comes back
// with the error box text for the run to report.
EngineRun LaunchEngine(const EngineCommandInputs& inputs, bool foreground, HWND mainWindow);

}  // namespace stub
