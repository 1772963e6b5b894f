// Reading the process list that "tasklist.exe /FO csv" prints: one line per process,
// quoted fields separated by commas, the image's file name first and the process id second
// ("notepad.exe","1234","Console","1","5,432 K"); the heading line has no number there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace stub {

struct TaskListEntry {
  std::string imageName;
  std::uint32_t processId = 0;
};

// The entries in the order printed; lines without a file name and a decimal process id
// (the heading, empty or damaged lines) are left out.
std::vector<TaskListEntry> ParseTaskListCsv(const std::string& output);

// Process ids of the entries whose file name equals programFileName (without regard to case).
std::vector<std::uint32_t> TaskListProcessesNamed(const std::vector<TaskListEntry>& entries,
                                                  const std::string& programFileName);

}  // namespace stub
