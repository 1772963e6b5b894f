// Running "tasklist.exe /FO csv" and reading its process list.
#pragma once
#include <string>
#include <vector>

#include "update/TaskListCsv.h"

namespace stub {

// The processes "tasklist.exe" lists (found as the system finds programs: the stub's own
// folder first, then the system folders and the path). False when it cannot be started,
// prints nothing usable or takes longer than ten seconds.
bool TaskListProcesses(std::vector<TaskListEntry>& entries);

}  // namespace stub
