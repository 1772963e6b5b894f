// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "util/DebugLog.h"

#include <cstdio>
#include <ctime>

#include "util/AsciiText.h"
#include "util/NumberText.h"
#include "util/PathText.h"

namespace stub {

namespace {

// Settings shared by every trace and log call; a null threadId logs thread 0.
struct DebugLogState {
  bool logEnabled = false;
  std::string logFile;
  std::string indent = kLogIndent;
  ThreadIdSource threadId = nullptr;
  std::uint32_t processId = 0;
  TraceSink sink = nullptr;
};

DebugLogState& State() {
  // A function-local static is built on its first call, so it exists even for calls made during
  // other static initialisation.
  static DebugLogState state;
  return state;
}

void WriteToStandardOutput(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

LogClock LocalNow() { return LocalDateTimeOf(std::time(nullptr)); }

}  // namespace

std::string AgentLogFileName(const std::string& stubPath) {
  const std::string name = FileNamePart(stubPath);
  // A name already starting with x_ or X_ keeps its single prefix, so x_setup.exe gives
  // x_setup.log.
  const std::string prefix = AsciiStartsWithNoCase(name, "X_") ? "" : "X_";
  return FolderPart(stubPath) + prefix + WithoutLastExtension(name) + ".log";
}

std::string FormatLogLine(const LogClock& c, std::uint32_t threadId, const std::string& indent,
                          const std::string& text) {
  // Every field is reduced modulo 100 and zero-padded, so the year 2024 prints as 24.
  auto two = [](int value) { return PaddedDecimal(value % 100, 2, '0'); };
  return two(c.day) + "/" + two(c.month) + "/" + two(c.year) + " " + two(c.hour) + ":" + two(c.minute) + ":" +
         two(c.second) + " " + PaddedDecimal(threadId, 5, ' ') + indent + text + "\r\n";
}

void ConfigureAgentLog(const AgentLogSetup& setup) {
  DebugLogState& s = State();
  s.logEnabled = setup.enabled;
  // Disabled logging leaves no file name, which LogLine also checks.
  s.logFile = setup.enabled ? AgentLogFileName(setup.stubPath) : std::string();
  s.indent = setup.indent;
}

void SetDebugLogIds(ThreadIdSource threadId, std::uint32_t processId) {
  DebugLogState& s = State();
  s.threadId = threadId;
  s.processId = processId;
}

void SetTraceSink(TraceSink sink) { State().sink = sink; }

void TraceLine(const std::string& text) {
  // Without an installed sink each line goes to standard output and is flushed at once.
  const TraceSink sink = State().sink ? State().sink : WriteToStandardOutput;
  const std::string line = text + "\n";
  sink(line.data(), line.size());
}

void TracePid(const std::string& text) { TraceLine(std::to_string(State().processId) + text); }

void LogLine(const std::string& text) {
  DebugLogState& s = State();
  if (!s.logEnabled || s.logFile.empty()) return;
  const std::uint32_t tid = s.threadId ? s.threadId() : 0;
  const std::string line = FormatLogLine(LocalNow(), tid, s.indent, text);
  // Binary append keeps the CR LF of FormatLogLine unchanged; the file is opened and closed for
  // each line, and a failed open drops the line.
  if (std::FILE* f = std::fopen(s.logFile.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace stub
