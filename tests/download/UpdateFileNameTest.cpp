#include <gtest/gtest.h>

#include "update/UpdateFileName.h"

namespace {

using namespace stub;

// The agent "Prod.exe" runs as "X_Prod.exe" beside "app.info" and "app.original".
const std::vector<std::string> kOwnFiles = {"Prod.exe", "X_Prod.exe", "X_Prod.log", "app.info", "app.original"};

TEST(UpdateFileName, OnlyPlainNamesThatAreNotTheAgentsOwnFilesPass) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"setup2.exe", true},
      {"app.exe", true},  // the clean-up no longer reaches app.info: only digits follow the dot
      {"new version.exe", true},
      {"..x.exe", true},
      {"notice.txt", true},
      {"console.exe", true},
      {"", false},
      {".", false},
      {"..", false},
      {" . ", false},
      {"..\\setup.exe", false},
      {"sub/setup.exe", false},
      {"\\\\host\\share\\setup.exe", false},
      {"C:setup.exe", false},
      {"setup.exe:stream", false},
      {"setup*.exe", false},
      {"set?up.exe", false},
      {"a\"b.exe", false},
      {"a|b.exe", false},
      {"a<b", false},
      {"a\tb.exe", false},
      {"CON", false},
      {"nul.exe", false},
      {"COM1.txt", false},
      {"app.info", false},
      {"APP.ORIGINAL", false},
      {"app.info.", false},  // Windows drops the trailing dot: the same file
      {"app.info ", false},
      {"prod.exe", false},
      {"x_prod.exe", false},
      {"X_Prod.log", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = UpdateFileNameProblem(c.name, kOwnFiles);
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
  }
}

TEST(UpdateFileName, ANameWhoseTransferWouldReachAnOwnFileIsRefused) {
  // The transfer writes name + ".download" and its side files (+ "." + digits), and
  // cleans up side files: none of them may be one of the agent's files, whatever the
  // package builder named those.
  EXPECT_EQ(UpdateTemporaryName("setup.exe"), "setup.exe.download");
  const struct {
    const char* own;
    const char* name;
    bool accepted;
  } cases[] = {
      {"pkg.exe.download", "pkg.exe", false},     // the temporary name itself
      {"PKG.EXE.DOWNLOAD.", "pkg.exe", false},    // the same file for Windows
      {"pkg.exe.download.77", "pkg.exe", false},  // a side file of the temporary name
      {"pkg.exe.12", "pkg.exe", false},           // a side file of the name
      {"pkg.exe.download.x", "pkg.exe", true},    // no side file: letters follow
      {"pkg.exe.download2", "pkg.exe", true},     // no dot before the digits
      {"pkg.exe", "pkg.exe.download", true},      // the transfer only reaches longer names
      {"app.info", "app", true},                  // "app" reaches app.download(.N) only
      {"app.info", "app.info.download", true},    // its temporary name is not app.info
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.own) + " / " + c.name);
    const std::string problem = UpdateFileNameProblem(c.name, {"Prod.exe", c.own});
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
  }
}

TEST(UpdateFileName, SideFilesAreTheTargetADotAndDigitsOnly) {
  const struct {
    const char* name;
    bool side;
  } cases[] = {
      {"app.exe.123", true}, {"APP.EXE.4294967295", true}, {"app.exe.0", true},    {"app.exe", false},
      {"app.exe.", false},   {"app.exe.12a", false},       {"app.exe.log", false}, {"app.exe1", false},
      {"app.info", false},   {"app.original", false},      {"app.exe.1.2", false}, {"xapp.exe.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsTransferSideFile(c.name, "app.exe"), c.side);
  }
}

}  // namespace
