// Running a package on Win32: the plain stub's timer step and the package runner the
// update agent shares, both over the portable setup runs (core/SetupFlow.h).
#pragma once
#include <string>

#include "core/MainFlowParts.h"

namespace stub {

// Extracts the package into folder and runs its engine (SetupFlow::RunPackage) with the
// running stub's command line and own package. True when the engine reported completion.
bool RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                bool foreground, const std::string& extraText);

// The timer step of a plain stub: stops the timer, runs the own package (or downloads
// the setup file first), deletes the working folder and ends the message loop.
PlainRunPart& PackageRunnerPart();

// Closes the WinINet connection at the end of the message loop.
HttpConnectionPart& HttpConnection();

}  // namespace stub
