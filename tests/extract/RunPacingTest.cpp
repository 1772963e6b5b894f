// The pacing of visible and hidden runs, the hidden-run decision and the trace line that
// stands for an error box in a hidden run.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "core/CommandLine.h"
#include "core/RunPacing.h"
#include "format/TGFileInfo.h"

namespace {

using stub::Pause;

TEST(RunPacing, VisibleRunsPauseForTheDisplayAndHiddenRunsNever) {
  struct Case {
    Pause point;
    unsigned visibleMs;
  };
  const Case cases[] = {
      {Pause::FirstStep, 1000},          {Pause::BeforeExtraction, 1000}, {Pause::AfterExtraction, 1000},
      {Pause::AfterUnCompressTime, 500}, {Pause::AfterEngineStart, 1000}, {Pause::EnginePoll, 500},
      {Pause::AfterEngineDialog, 1000},  {Pause::AfterDownload, 300},     {Pause::AfterProgressReset, 700},
  };
  const stub::RunPacing visible(true), hidden(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.point));
    EXPECT_EQ(visible.PauseMs(c.point), c.visibleMs);
    EXPECT_EQ(hidden.PauseMs(c.point), 0u);
  }
  EXPECT_TRUE(visible.Attended());
  EXPECT_FALSE(hidden.Attended());
  EXPECT_FALSE(visible.AwaitsEngineProcess()) << "a visible run looks at the engine every half second";
  EXPECT_TRUE(hidden.AwaitsEngineProcess());
}

TEST(HiddenRun, HideSwitchOrConfigurationFieldFour) {
  struct Case {
    const char* tail;
    const char* field4;
    bool hidden;
  };
  const Case cases[] = {
      {"", "0", false},        {"/hide", "0", true}, {"/a=1 /HIDE /b", "", true},
      {"/hidden", "0", false},                     // a longer switch that starts with it
      {"-hide", "0", false},                       // switches are written with "/"
      {"", "1", true},         {"", " 1", false},  // flags are true only for exactly "1"
      {"", "yes", false},
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " | field 4 = " + c.field4);
    fixture::Package p;
    p.blocks[1] = std::string("|http://u|app.info|agent.exe|tok|") + c.field4 + "|";
    const stub::TGFileInfo package(dir.Write("setup.exe", p.Build()));
    ASSERT_TRUE(package.IsPackage());
    EXPECT_EQ(stub::HiddenRun(stub::CommandLineSwitches(c.tail), package), c.hidden);
  }
}

TEST(HiddenErrorTraceText, KeepsTheBoxTextOnOneLine) {
  struct Case {
    std::string text, line;
  };
  const Case cases[] = {
      {"Bad CRC!<P>This indicates", " Error: Bad CRC!<P>This indicates"},
      {"", " Error: "},
      // A reason a server sent must not forge trace lines of its own.
      {"setup.exe --- Error downloading file (bad\r\n4242 ==== STUB END ====> <)",
       " Error: setup.exe --- Error downloading file (bad  4242 ==== STUB END ====> <)"},
      {std::string("a\tb\x01\x1f\x7f"
                   "c\xe9"),
       std::string(" Error: a b   c\xe9")},
  };
  for (const Case& c : cases) EXPECT_EQ(stub::HiddenErrorTraceText(c.text), c.line);
}

}  // namespace
