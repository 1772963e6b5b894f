// The running Windows system behind the portable logic's HostSystem, and the stub's
// process-wide path variables.
#pragma once
#include "util/HostSystem.h"
#include "util/PathVariables.h"

namespace stub {

HostSystem& SystemHost();

// The stub's variable expander; the update agent sets its installation folders before it
// expands a path.
PathVariables& StubPathVariables();

}  // namespace stub
