// The program entry's sequence: trace and log the start, read the stub's own package,
// decide the role, run it (core/StartupFlow.h), and end with the exit code.
#pragma once
#include <string>

#include "core/MainFlowParts.h"
#include "core/StartupFlow.h"
#include "format/TGFileInfo.h"

namespace stub {

// Valid during RunStub (empty before).
const StubProcess& CurrentStub();
// The one reader of the stub's own package; lives for the whole of RunStub.
const TGFileInfo& OwnPackage();

// Runs the stub with the parts the program has and returns the process exit code.
int RunStub(const MainFlowParts& parts);

}  // namespace stub
