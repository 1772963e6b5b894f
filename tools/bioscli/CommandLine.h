#pragma once

#include <string>
#include <vector>

#include "Commands.h"

namespace bioscli {

// What the command line asks for.
struct CommandLine {
  enum Kind { kRun, kHelp, kVersion } kind = kRun;
  Invocation call;  // kRun; for kHelp, call.command is the command asked about or null
};

// Parses the arguments (without the program name) against the command and
// option tables; a UsageError for anything it cannot follow.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Whether the arguments ask for --json as the parser reads them: an option,
// not an argument after "--" or an option's value. For a command line the
// parser refused.
bool JsonAsked(const std::vector<std::string>& args);

// The --help text: every command and option from the tables.
std::string UsageText();
// The help text of one command.
std::string CommandUsage(const CommandSpec& command);
// The --version text.
std::string VersionText();

}  // namespace bioscli
