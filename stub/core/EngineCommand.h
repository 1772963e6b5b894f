// The engine's command line and the names by which the stub and the engine meet: the
// completion atom and the engine's dialog window class.
#pragma once
#include <cstdint>
#include <string>

namespace stub {

// Exit code reported while a process runs.
constexpr std::uint32_t kStillActive = 259;

struct EngineCommandInputs {
  std::string extractionFolder;
  std::string engineEntry;     // from extraction: "setup.exe*/quiet" or a header line
  std::string extraText;       // e.g. the stub's own command-line tail
  std::uint32_t threadId = 0;  // the stub's main thread
  std::string stubPath;        // full path of the stub
  bool isAgent = false;
};

struct EngineProgram {
  std::string program;    // relative to the extraction folder
  std::string extraText;  // what follows it on the command line
};

// An engine entry with "*": the trimmed text before the star is the program, the
// trimmed text after it goes behind the extra text. Without a star the whole
// entry is the program.
EngineProgram SplitEngineEntry(const std::string& entry, const std::string& extraText);

// folder with one trailing backslash + program (that path in double quotes when it holds a
// blank, see QuotedProgramPath) [+ " " + extra text] + " /TH_ID=_<tid>"
// [+ " /OriginExe=\"<stub>\"" when no "/OriginExe=" is present] [+ " /AutoUpdateProg"],
// then the first "/SpanCdLvl=" and the first "/SpanDiskFName1=" each removed up to the
// next "/".
std::string EngineCommandLine(const EngineCommandInputs& in);

// The program path as the first item of a command line: in double quotes when it holds a
// blank or a tab, so that Windows cannot read "C:\Users\John Smith\...\setup.exe" as the
// program "C:\Users\John.exe" followed by arguments; otherwise as it is.
std::string QuotedProgramPath(const std::string& path);

// Deletes, from the first occurrence of the switch (without regard to case), the
// characters up to but not including the next "/" (or to the end).
std::string RemoveFirstSwitch(const std::string& command, const std::string& name);

// "AutoUpdateAtomTokenByBrisel_" + thread id: exists while the engine runs; the engine
// deletes it to report that the setup completed.
std::string CompletionAtomName(std::uint32_t threadId);
// ".SDialog_Class_Name._" + thread id: the engine's dialog window, waited for after the
// engine process has ended.
std::string EngineDialogClassName(std::uint32_t threadId);

}  // namespace stub
