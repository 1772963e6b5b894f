#pragma once
// The package description file: an ini-style file holding the same settings as
// build's options, with paths relative to the file.
#include <map>
#include <string>
#include <vector>

namespace pkgbuild {

struct Command;

// Where the description file's settings came from.
struct DescriptionOrigins {
  std::map<std::string, std::string> lines;  // option name -> "FILE:LINE" of its key
  struct InputPath {
    std::string option, key, path, origin;
    unsigned commands;  // OptionCommand bits of the option
  };
  std::vector<InputPath> inputs;  // files and folders the file names, to be read

  // The command line overrides an option: its key no longer counts.
  void Overridden(const std::string& option) { lines.erase(option); }
  // Throws BuildError "FILE:LINE: KEY: cannot read PATH: REASON" for the first
  // input of the command (an OptionCommand bit) that the command line did not
  // override and that cannot be read.
  void CheckInputs(unsigned command) const;
};

// Applies every key of the file to the command (each command uses the sections of
// its options: build [package] to [flags], feed [feed] and the package's "out"). A wrong section or key or a bad
// value throws BuildError with the file name and line number.
DescriptionOrigins LoadDescriptionFile(const std::string& path, Command& command);

// A commented example holding every key; build's stub, out and source are set, the
// rest is commented out.
std::string ExampleDescription();
// Writes DIR/package.ini (DIR is made when missing); never overwrites a file.
// Returns the path written.
std::string WriteExampleDescription(const std::string& dir);

}  // namespace pkgbuild
