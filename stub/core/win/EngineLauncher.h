// Starting the package's engine and waiting for it: the completion atom, the process,
// the engine's dialog window, and the shortcuts an update asks to remove.
#pragma once
#include <windows.h>

#include <string>

#include "core/EngineCommand.h"

namespace stub {

struct EngineOutcome {
  bool started = false;    // the engine's process was created
  bool completed = false;  // the engine removed the completion atom before it ended
};

// Builds the command line, adds the completion atom, starts the engine (shown normally
// when foreground, else hidden), hides mainWindow and waits: for the process (its exit
// code becomes the stub's), then for the engine's dialog window, with the pauses of the
// run in progress (SetupRunMode). When the engine removed the atom the shortcuts the
// update settings name are deleted as they ask. An engine that cannot be started is
// reported as a setup error (ReportSetupError).
EngineOutcome LaunchEngine(const EngineCommandInputs& inputs, bool foreground, HWND mainWindow);

}  // namespace stub
