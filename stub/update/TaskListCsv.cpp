/*
 * Splits tasklist's CSV output into lines and each line into fields. It keeps the lines whose
 * first field is a name and whose second is a decimal id; TaskListProcessesNamed then filters
 * those entries by file name.
 */
#include "update/TaskListCsv.h"

#include "util/AsciiText.h"

namespace stub {

namespace {

// The fields of one CSV line: quoted fields may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& line) {
  // Starting with one empty field means an empty line gives one field and "a,b" gives two.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool ParseProcessId(const std::string& text, std::uint32_t& id) {
  std::int64_t value = 0;
  // The digit check turns away signs, blanks and the heading's text before ParseInt64 runs;
  // anything above 4294967295 is refused too.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !ParseInt64(text, value) ||
      value > 0xFFFFFFFFll)
    return false;
  id = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::vector<TaskListEntry> ParseTaskListCsv(const std::string& output) {
  std::vector<TaskListEntry> entries;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::vector<std::string> fields = CsvFields(TrimBlanks(output.substr(start, end - start)));
    TaskListEntry entry;
    if (fields.size() >= 2 && !TrimBlanks(fields[0]).empty() &&
        ParseProcessId(TrimBlanks(fields[1]), entry.processId)) {
      entry.imageName = TrimBlanks(fields[0]);
      entries.push_back(entry);
    }
    // Skips the newline; when the last line has none, end equals the size and the loop stops.
    start = end + 1;
  }
  return entries;
}

std::vector<std::uint32_t> TaskListProcessesNamed(const std::vector<TaskListEntry>& entries,
                                                  const std::string& programFileName) {
  std::vector<std::uint32_t> ids;
  for (const TaskListEntry& entry : entries)
    if (AsciiEqualsNoCase(entry.imageName, programFileName)) ids.push_back(entry.processId);
  return ids;
}

}  // namespace stub
