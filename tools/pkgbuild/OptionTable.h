#pragma once
// The one table of pkgbuild's options. The command line parser, the --help text,
// the package description file and its commented example all work from it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pkgbuild {

struct Command;

// A value an option cannot take; the caller adds where it came from.
class OptionValueError : public std::runtime_error {
 public:
  explicit OptionValueError(const std::string& what) : std::runtime_error(what) {}
};

enum class OptionKind {
  kSwitch,      // no value on the command line; yes/no in the description file
  kText,        // a value taken as it is
  kInputPath,   // a file or folder that is read (relative to the description file)
  kOutputPath,  // a file that is written (relative to the description file)
  kLanguage,    // NAME=FILE; in the description file NAME = FILE in [languages]
};

// Commands an option belongs to (a bit set). Only --help and --version are for every
// command but feed, whose --version is the new package's version number.
enum OptionCommand : unsigned {
  kForBuild = 1,
  kForInspect = 2,
  kForVerify = 4,
  kForInit = 8,
  kForFeed = 16,
  kForAll = 31,
};

struct OptionSpec {
  const char* name;     // "--NAME" on the command line, NAME in the description file
  char shortName;       // "-X", or 0
  unsigned commands;    // OptionCommand bits
  const char* section;  // section in the description file; nullptr: command line only
  const char* value;    // placeholder in the help text; nullptr for a switch
  const char* example;  // example value written by `pkgbuild init`
  const char* help;
  OptionKind kind;
  // Applies the value ("1" or "0" for a switch); throws OptionValueError.
  void (*apply)(Command& command, const std::string& value);
};

const std::vector<OptionSpec>& OptionTable();
// The rows of feed's options (FeedOptionTable.cpp); OptionTable() holds them too.
std::vector<OptionSpec> FeedOptionRows();
// --help and --version, which every command takes.
bool IsGeneralOption(const OptionSpec& option);
// A whole decimal number from min to max; throws OptionValueError.
uint64_t ParseWhole(const std::string& text, uint64_t min, uint64_t max);
// The option with this long name (without "--") or short letter for a command,
// or nullptr.
const OptionSpec* FindOption(const std::string& name, unsigned command);
const OptionSpec* FindOption(char shortName, unsigned command);
// Sections of the description file, in the order the example writes them.
const std::vector<std::string>& DescriptionSections();

}  // namespace pkgbuild
