// The engine's program path on its command line: quoted when a blank in the extraction
// folder (C:\Users\John Smith\...) would otherwise let Windows run C:\Users\John.exe.
#include <gtest/gtest.h>

#include "core/EngineCommand.h"

namespace {

TEST(EngineProgramPath, QuotedOnlyWhenItHoldsABlank) {
  const struct {
    const char* path;
    const char* onCommandLine;
  } cases[] = {
      {"C:\\TEMP\\SETUP_1\\setup.exe", "C:\\TEMP\\SETUP_1\\setup.exe"},
      {"C:\\Users\\John Smith\\Temp\\SETUP_1\\setup.exe", "\"C:\\Users\\John Smith\\Temp\\SETUP_1\\setup.exe\""},
      {"C:\\Users\\John\tSmith\\setup.exe", "\"C:\\Users\\John\tSmith\\setup.exe\""},
      {"C:\\TEMP\\SETUP_1\\my setup.exe", "\"C:\\TEMP\\SETUP_1\\my setup.exe\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(stub::QuotedProgramPath(c.path), c.onCommandLine);
  }
}

// Only the program path gets quotes: the arguments stay exactly as they are built for a
// folder without blanks.
TEST(EngineProgramPath, ArgumentsStayAsTheyAreBuilt) {
  const struct {
    const char* folder;
    const char* entry;
    const char* extra;
    bool agent;
    const char* command;
  } cases[] = {
      {"C:\\Users\\John Smith\\Temp\\SETUP_9\\", "setup.exe", "", false,
       "\"C:\\Users\\John Smith\\Temp\\SETUP_9\\setup.exe\" /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
      {"C:\\Users\\John Smith\\Temp\\SETUP_9", "setup.exe * /quiet ", "/user=\"a b\"", true,
       "\"C:\\Users\\John Smith\\Temp\\SETUP_9\\setup.exe\" /user=\"a b\" /quiet /TH_ID=_77 "
       "/OriginExe=\"Z:\\dl\\my setup.exe\" /AutoUpdateProg"},
      {"C:\\Users\\John Smith\\Temp\\SETUP_9", "setup.exe",
       " /SpanCdLvl=2 /SpanDiskFName1=\"D:\\pkg\\setup.exe.001\" /OriginExe=\"D:\\pkg\\setup.exe\"", false,
       "\"C:\\Users\\John Smith\\Temp\\SETUP_9\\setup.exe\"  /OriginExe=\"D:\\pkg\\setup.exe\" /TH_ID=_77"},
      {"C:\\TEMP\\SETUP_9", "setup.exe*/quiet", "", false,
       "C:\\TEMP\\SETUP_9\\setup.exe /quiet /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    stub::EngineCommandInputs in;
    in.extractionFolder = c.folder;
    in.engineEntry = c.entry;
    in.extraText = c.extra;
    in.threadId = 77;
    in.stubPath = "Z:\\dl\\my setup.exe";
    in.isAgent = c.agent;
    EXPECT_EQ(stub::EngineCommandLine(in), c.command);
  }
}

}  // namespace
