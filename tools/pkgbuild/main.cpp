// pkgbuild: builds packages behind a setup stub, inspects and verifies them, and
// writes the update-info files that offer them to the update agents.
#include <iostream>
#include <string>
#include <vector>

#include "BuildError.h"
#include "BuildReport.h"
#include "Command.h"
#include "DescriptionFile.h"
#include "Feed.h"
#include "Inspect.h"
#include "PackageWriter.h"
#include "Verify.h"

namespace pkgbuild {

namespace {

// Exit status for any failure other than a command-line error, including a command kind that
// matches no case.
constexpr int kFailure = 1;
// Exit status for command-line errors, so callers can tell a bad invocation from a failed run.
constexpr int kUsage = 2;

// Sends a parsed command to its handler and returns the process exit code, passing through codes
// that the handlers return.
int Run(const Command& cmd) {
  switch (cmd.kind) {
    case Command::kHelp:
      std::cout << UsageText();
      return 0;
    case Command::kVersion:
      std::cout << VersionText();
      return 0;
    case Command::kInspect:
      return RunInspect(cmd.target, cmd.json, std::cout);
    case Command::kVerify:
      // A feed file to check selects feed verification against the target; otherwise only the
      // target is verified.
      if (!cmd.feedToVerify.empty()) return RunVerifyFeed(cmd.feedToVerify, cmd.target, std::cout);
      return RunVerify(cmd.target, std::cout);
    case Command::kFeed:
      return RunFeed(cmd.feed, cmd.feed.now, std::cout);
    case Command::kInit:
      std::cout << "wrote " << WriteExampleDescription(cmd.target) << "\n";
      return 0;
    case Command::kBuild: {
      const BuildResult r = BuildPackage(cmd.build);
      // Notes go to stderr so the report on stdout, JSON included, stays parseable.
      if (r.strippedPackage) std::cerr << "pkgbuild: note: the stub carried a package; only its program was used\n";
      if (r.movedPeHeader) std::cerr << "pkgbuild: note: moved the stub's PE header to offset 256\n";
      if (cmd.json)
        PrintBuildJson(r, cmd.build, std::cout);
      else
        PrintBuildText(r, std::cout);
      return 0;
    }
  }
  // Reached only if kind holds a value outside the listed cases.
  return kFailure;
}

}  // namespace

int Main(int argc, char** argv) {
  // Drops argv[0], the program name, so parsing sees only the arguments.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A UsageError gets the usage status and a help hint; any other std::exception gets the plain
  // failure status.
  try {
    return Run(ParseCommandLine(args));
  } catch (const UsageError& e) {
    std::cerr << "pkgbuild: error: " << e.what() << "\n"
              << "Try 'pkgbuild --help'.\n";
    return kUsage;
  } catch (const std::exception& e) {
    std::cerr << "pkgbuild: error: " << e.what() << "\n";
    return kFailure;
  }
}

}  // namespace pkgbuild

int main(int argc, char** argv) { return pkgbuild::Main(argc, argv); }
