// The update agent inside the running stub: its platform binding over Win32 and the
// main flow's hooks (tick, control messages, tick count, test-mode check, notifications).
#pragma once
#include "core/MainFlowParts.h"
#include "update/UpdateAgent.h"

namespace stub {

// The process's one agent, made on first use from the stub's own package and settings.
UpdateAgent& StubUpdateAgent();

// The agent as the main flow's part (core/MainFlowParts.h).
AgentPart& UpdateAgentPart();

}  // namespace stub
