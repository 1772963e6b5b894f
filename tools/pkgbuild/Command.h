#pragma once
#include <string>
#include <vector>

#include "BuildOptions.h"
#include "FeedOptions.h"

namespace pkgbuild {

// What the command line asked for.
struct Command {
  enum Kind { kHelp, kVersion, kBuild, kInspect, kVerify, kInit, kFeed } kind = kHelp;
  BuildOptions build;
  FeedOptions feed;
  std::string descriptionFile;  // build -f FILE
  std::string target;           // inspect/verify FILE, init DIR
  std::string feedToVerify;     // verify --feed FEED
  bool json = false;
};

// Parses argv (without the program name). Throws UsageError for a command line
// that cannot be followed and BuildError for a bad description file.
Command ParseCommandLine(const std::vector<std::string>& args);
// --help text, made from the option table.
std::string UsageText();
// --version text.
std::string VersionText();

}  // namespace pkgbuild
