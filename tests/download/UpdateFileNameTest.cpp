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
