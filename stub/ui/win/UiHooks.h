// Connects the user interface to the stub's main flow: the main window's title, its
// label direction, the message-box font at start-up and the progress bars.
#pragma once
#include "core/MainFlowParts.h"

namespace stub {

// Sets up the language lookup over the stub's own package and returns the main window's
// look in that language. Call once at the program entry, before the main flow runs.
WindowLookPart& SetUpUserInterface();

}  // namespace stub
