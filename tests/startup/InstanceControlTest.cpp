/*
 * Checks the helpers that turn a stub's command-line switches into work for another instance.
 * ForwardedMessages maps /STOP, /WM_MSG and /TEST to control messages and log lines,
 * RunningAgentArguments builds the switches handed to a running agent, and SpanCopyCommandLine
 * builds the command line of a temporary copy. Each test feeds switch tails or paths to a pure
 * function and compares its output with tables of expected values.
 */
#include <gtest/gtest.h>

#include "core/InstanceControl.h"

namespace {

using stub::CommandLineSwitches;

// One expected posted message: its number, wParam and lParam, compared field by field against the
// result.
struct Expected {
  unsigned message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

struct ForwardCase {
  const char* tail;
  bool startedNewCopy;
  std::vector<Expected> messages;
};

TEST(ForwardedMessages, SwitchesBecomeControlMessages) {
  // Rules shown by the rows. A negative or non-numeric /STOP value, and an empty /WM_MSG, produce
  // no message. /WM_MSG=a:b puts a in wParam and b in lParam. /TEST=n sends 0x465 with wParam 31
  // and lParam n, then 0x463 with wParam 2 unless startedNewCopy is set or n is 0. Several
  // switches come out as /STOP, /WM_MSG, /TEST, whatever their order in the tail. A leading '-' is
  // not a switch.
  const ForwardCase cases[] = {
      {"/STOP=5", false, {{0x463, 5, 0}}},
      {"/STOP=0", false, {{0x463, 0, 0}}},
      {"/STOP=-1", false, {}},
      {"/STOP=abc", false, {}},
      {"/WM_MSG=7", false, {{0x464, 7, 0}}},
      {"/WM_MSG=7:9", false, {{0x464, 7, 9}}},
      {"/WM_MSG=", false, {}},
      {"/TEST=3", false, {{0x465, 31, 3}, {0x463, 2, 0}}},
      {"/TEST=3", true, {{0x465, 31, 3}}},
      {"/TEST=0", false, {{0x465, 31, 0}}},
      {"/TEST=2 /WM_MSG=1:2 /STOP=4", true, {{0x463, 4, 0}, {0x464, 1, 2}, {0x465, 31, 2}}},
      {"-STOP=4", false, {}},
  };
  for (const ForwardCase& c : cases) {
    const auto got = stub::ForwardedMessages(CommandLineSwitches(c.tail), R"(C:\p\X_a.exe)", c.startedNewCopy);
    // ASSERT rather than EXPECT: a size mismatch ends the test before the index loop could read
    // past the shorter vector.
    ASSERT_EQ(got.size(), c.messages.size()) << c.tail;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, c.messages[i].message) << c.tail << " #" << i;
      EXPECT_EQ(got[i].wParam, c.messages[i].wParam) << c.tail << " #" << i;
      EXPECT_EQ(got[i].lParam, c.messages[i].lParam) << c.tail << " #" << i;
    }
  }
}

// The target path follows "to:". /WM_MSG adds its value between colons, and /TEST names the update
// cycle with its count in brackets.
TEST(ForwardedMessages, LogTextsNameTheTarget) {
  const auto got = stub::ForwardedMessages(CommandLineSwitches("/STOP=1 /WM_MSG=7 /TEST=4"), R"(C:\p\X_a.exe)", true);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].logText, R"(PostProcessMessage(wm_ShutDown) to: C:\p\X_a.exe)");
  EXPECT_EQ(got[1].logText, R"(PostProcessMessage(wm_LocalMsg) to: C:\p\X_a.exe - :7:)");
  EXPECT_EQ(got[2].logText, R"(PostProcessMessage(wm_AgentMsg) to: C:\p\X_a.exe - AU_PerformUpdateCycle (4))");
}

// /TRANSIENT= is passed on as /TRANSIENTx= and /DELAY= as /SleepX=, each with a leading blank.
// Neither present gives an empty string, and already renamed switches in the tail are ignored.
TEST(RunningAgentArguments, TransientAndDelayArePassedOn) {
  EXPECT_EQ(stub::RunningAgentArguments(CommandLineSwitches("/TRANSIENT=abc /DELAY=10")),
            " /TRANSIENTx=abc /SleepX=10");
  EXPECT_EQ(stub::RunningAgentArguments(CommandLineSwitches("/DELAY=3")), " /SleepX=3");
  EXPECT_EQ(stub::RunningAgentArguments(CommandLineSwitches("/hide")), "");
  // Neighbouring names: "/TRANSIENT=" is what is passed on, "/TRANSIENTx=" is not.
  EXPECT_EQ(stub::RunningAgentArguments(CommandLineSwitches("/TRANSIENTx=old /TRANSIENT=new /SleepX=1 /DELAY=2")),
            " /TRANSIENTx=new /SleepX=2");
  EXPECT_EQ(stub::RunningAgentArguments(CommandLineSwitches("/TRANSIENTx=old /SleepX=1")), "");
}

// The tail keeps its place after the program. Then come level 2, the origin path plus ".001" as
// the first span file, and the origin itself. An empty tail leaves a single blank.
TEST(SpanCopyCommandLine, AddsSpanSwitchesAndOrigin) {
  EXPECT_EQ(stub::SpanCopyCommandLine(R"("C:\T\SETUP_1\Y_s.exe")", "/hide", R"(D:\s.exe)"),
            R"("C:\T\SETUP_1\Y_s.exe" /hide /SpanCdLvl=2 /SpanDiskFName1="D:\s.exe.001" /OriginExe="D:\s.exe")");
  EXPECT_EQ(stub::SpanCopyCommandLine("Y.exe", "", R"(D:\s.exe)"),
            R"(Y.exe /SpanCdLvl=2 /SpanDiskFName1="D:\s.exe.001" /OriginExe="D:\s.exe")");
}

}  // namespace

namespace {

TEST(SpanCopyCommandLine, DropsTheTailsOwnSpanLevel) {
  // Left in, an earlier level would win the lookup and the copy would copy itself again.
  const struct {
    const char* tail;
    const char* kept;
  } cases[] = {
      {"/SpanCdLvl=", ""},
      {"/spancdlvl=1 /hide", "/hide"},
      {"/a=1 /SpanCdLvl=1 /b=\"x y\"", "/a=1 /b=\"x y\""},
      {"/x=a/SpanCdLvl=1", "/x=a/SpanCdLvl=1"},  // not a switch of its own
      // Everything but the dropped switch passes unchanged, runs of blanks included.
      {"/a=\"C:\\my  dir\\x\" /SpanCdLvl=1 /hide", "/a=\"C:\\my  dir\\x\" /hide"},
      {"/SpanCdLvl=1 /a=\"x  y\"", "/a=\"x  y\""},
      {"/a=\"x  y\"  /SpanCdLvl=1", "/a=\"x  y\""},
      {"/a=\"x   y\"", "/a=\"x   y\""},
  };
  for (const auto& c : cases) {
    const std::string kept = c.kept;
    EXPECT_EQ(stub::SpanCopyCommandLine("Y.exe", c.tail, R"(D:\s.exe)"),
              "Y.exe " + (kept.empty() ? "" : kept + " ") +
                  R"(/SpanCdLvl=2 /SpanDiskFName1="D:\s.exe.001" /OriginExe="D:\s.exe")")
        << c.tail;
    // substr(6) skips "Y.exe " so that only the switches are parsed. With a default of 1, reading
    // 2 shows the appended level is the one any lookup finds.
    EXPECT_EQ(stub::CommandLineSwitches(stub::SpanCopyCommandLine("Y.exe", c.tail, "D:\\s.exe").substr(6))
                  .Number("/SpanCdLvl=", 1),
              2)
        << c.tail;
  }
}

}  // namespace
