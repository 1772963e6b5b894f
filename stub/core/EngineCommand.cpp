/*
 * Builds the engine's command line and the two names the stub and engine share. All three are
 * keyed by the stub's thread id, so both sides must use the same id.
 */
#include "core/EngineCommand.h"

#include "util/AsciiText.h"

namespace stub {

EngineProgram SplitEngineEntry(const std::string& entry, const std::string& extraText) {
  EngineProgram result{entry, extraText};
  const std::size_t star = entry.find('*');
  if (star == std::string::npos) return result;
  result.program = TrimBlanks(entry.substr(0, star));
  result.extraText = TrimBlanks(extraText + " " + TrimBlanks(entry.substr(star + 1)));
  return result;
}

std::string RemoveFirstSwitch(const std::string& command, const std::string& name) {
  const std::size_t at = AsciiFindNoCase(command, name);
  if (at == std::string::npos) return command;
  // Searching from at + 1 skips the switch's own leading slash, so the cut ends at the slash of
  // the following switch.
  const std::size_t next = command.find('/', at + 1);
  return command.substr(0, at) + (next == std::string::npos ? std::string() : command.substr(next));
}

std::string QuotedProgramPath(const std::string& path) {
  if (path.find_first_of(" \t") == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string EngineCommandLine(const EngineCommandInputs& in) {
  const EngineProgram engine = SplitEngineEntry(in.engineEntry, in.extraText);
  std::string folder = in.extractionFolder;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  std::string command = QuotedProgramPath(folder + "\\" + engine.program);
  if (!engine.extraText.empty()) command += " " + engine.extraText;
  command += " /TH_ID=_" + std::to_string(in.threadId);
  // A "/OriginExe=" already carried in by the extra text is kept, and no second one is added.
  if (AsciiFindNoCase(command, "/OriginExe=") == std::string::npos) command += " /OriginExe=\"" + in.stubPath + "\"";
  if (in.isAgent) command += " /AutoUpdateProg";
  command = RemoveFirstSwitch(command, "/SpanCdLvl=");
  return RemoveFirstSwitch(command, "/SpanDiskFName1=");
}

std::string CompletionAtomName(std::uint32_t threadId) {
  return "AutoUpdateAtomTokenByBrisel_" + std::to_string(threadId);
}

std::string EngineDialogClassName(std::uint32_t threadId) { return ".SDialog_Class_Name._" + std::to_string(threadId); }

}  // namespace stub
