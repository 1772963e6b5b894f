// bioscli's commands and options: one table drives the command line parser
// and the --help text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Report.h"

namespace bioscli {

class Session;

// Options a command may take (bits).
enum OptionBit : unsigned {
  kOptForce = 1,   // --force: a dump replaces an existing file
  kOptMedia = 2,   // --media N
  kOptSize = 4,    // --size BYTES
  kOptLength = 8,  // --length BYTES
};

struct OptionSpec {
  const char* name;   // without "--"
  const char* value;  // placeholder in the help text
  OptionBit bit;
  const char* help;
};

struct CommandSpec;

// One command line, parsed.
struct Invocation {
  const CommandSpec* command = nullptr;
  std::vector<std::string> args;
  std::map<std::string, std::string> options;  // by name, given values
  bool json = false;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
};

struct CommandSpec {
  const char* name;
  const char* synopsis;  // the arguments, e.g. "TOKEN VALUE"
  unsigned minArgs;
  unsigned maxArgs;  // kManyArgs: no limit
  unsigned options;  // OptionBit set
  const char* help;
  Report (*run)(const Invocation& call, Session& session);
};
constexpr unsigned kManyArgs = ~0u;

const std::vector<CommandSpec>& CommandTable();
const std::vector<OptionSpec>& OptionTable();

// The commands, implemented against the libraries.
Report RunVersions(const Invocation&, Session&);
Report RunFunctions(const Invocation&, Session&);
Report RunFlashSize(const Invocation&, Session&);
Report RunFlashDump(const Invocation&, Session&);
Report RunFlashInfo(const Invocation&, Session&);
Report RunNvramSize(const Invocation&, Session&);
Report RunNvramDump(const Invocation&, Session&);
Report RunTokenInfo(const Invocation&, Session&);
Report RunTokenRead(const Invocation&, Session&);
Report RunTokenWrite(const Invocation&, Session&);
Report RunLoadDefaults(const Invocation&, Session&);
Report RunNveTable(const Invocation&, Session&);
Report RunBootOrder(const Invocation&, Session&);
Report RunBootOrderSet(const Invocation&, Session&);
Report RunOemData(const Invocation&, Session&);
Report RunTxtStatus(const Invocation&, Session&);
Report RunPowerDevice(const Invocation&, Session&);
Report RunPowerInterval(const Invocation&, Session&);
Report RunObjects(const Invocation&, Session&);
Report RunObject(const Invocation&, Session&);
Report RunAreaDump(const Invocation&, Session&);

}  // namespace bioscli
