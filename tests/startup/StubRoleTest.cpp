/*
 * Checks the stub's startup decisions. DecideRole picks an action from the agent flag, the
 * temp-copy flag, the agent file name, the stub path and the span level. Alongside it the tests
 * cover window class names, the working folder name, the self-delete batch text and the choice of
 * a process's main window. Each test compares a pure function's result with literal expectations,
 * so no window or file is touched.
 */
#include <gtest/gtest.h>

#include "core/StubRole.h"
#include "core/WorkingFolder.h"
#include "update/MainWindowChoice.h"
#include "util/SelfDeleteBatch.h"

namespace {

using stub::StartupAction;

// The first five fields fill RoleInputs. The rest are the expected fields of the RoleDecision.
struct RoleCase {
  bool isAgent;
  bool runFromTempCopy;
  const char* agentName;
  const char* path;
  long long spanLevel;
  StartupAction action;
  bool launcher;
  bool runningAgent;
  const char* windowClass;
};

TEST(DecideRole, FromPackageFileNameAndSpanLevel) {
  // With isAgent set, a file name equal to agentName ignoring case is the launcher
  // (CreateAndRunX), and "X_" plus its base name, also ignoring case, is the running agent
  // (RunAgent). Either of these wins over runFromTempCopy. Agent window classes are ".AutoUpdate."
  // plus the file's base name, while other stubs use their full path as the class.
  const RoleCase cases[] = {
      {false, false, "agent.exe", R"(C:\p\setup.exe)", 1, StartupAction::RunMainWindow, false, false,
       R"(C:\p\setup.exe)"},
      {true, false, "Agent.exe", R"(C:\p\agent.EXE)", 1, StartupAction::CreateAndRunX, true, false,
       ".AutoUpdate.agent"},
      {true, false, "agent.exe", R"(C:\p\x_AGENT.exe)", 1, StartupAction::RunAgent, false, true, ".AutoUpdate.x_AGENT"},
      // An agent under another file name runs its window like any stub.
      {true, false, "agent.exe", R"(C:\p\other.exe)", 1, StartupAction::RunMainWindow, false, false,
       ".AutoUpdate.other"},
      {false, true, "", R"(C:\p\setup.exe)", 1, StartupAction::TemporarySpanCopy, false, false, R"(C:\p\setup.exe)"},
      {false, true, "", R"(C:\t\Y_setup.exe)", 2, StartupAction::RunMainWindow, false, false, R"(C:\t\Y_setup.exe)"},
      // Without IsAgent the agent name means nothing.
      {false, false, "setup.exe", R"(C:\p\setup.exe)", 1, StartupAction::RunMainWindow, false, false,
       R"(C:\p\setup.exe)"},
      // Only a plain stub at span level 1 relaunches from a temporary copy.
      {true, true, "agent.exe", R"(C:\p\other.exe)", 1, StartupAction::RunMainWindow, false, false,
       ".AutoUpdate.other"},
      {true, true, "agent.exe", R"(C:\p\agent.exe)", 1, StartupAction::CreateAndRunX, true, false, ".AutoUpdate.agent"},
      {false, true, "", R"(C:\p\setup.exe)", 0, StartupAction::RunMainWindow, false, false, R"(C:\p\setup.exe)"},
      {false, true, "", R"(C:\p\setup.exe)", 3, StartupAction::RunMainWindow, false, false, R"(C:\p\setup.exe)"},
      // An agent name that itself starts with "X_": its launcher and its running copy.
      {true, false, "X_a.exe", R"(C:\p\X_a.exe)", 1, StartupAction::CreateAndRunX, true, false, ".AutoUpdate.X_a"},
      {true, false, "X_a.exe", R"(C:\p\X_X_a.exe)", 1, StartupAction::RunAgent, false, true, ".AutoUpdate.X_X_a"},
  };
  for (const RoleCase& c : cases) {
    stub::RoleInputs in;
    in.isAgent = c.isAgent;
    in.runFromTempCopy = c.runFromTempCopy;
    in.agentName = c.agentName;
    in.stubPath = c.path;
    in.spanLevel = c.spanLevel;
    const stub::RoleDecision d = stub::DecideRole(in);
    EXPECT_EQ(d.action, c.action) << c.path;
    EXPECT_EQ(d.isAgentLauncher, c.launcher) << c.path;
    EXPECT_EQ(d.isRunningAgent, c.runningAgent) << c.path;
    EXPECT_EQ(d.windowClass, c.windowClass) << c.path;
  }
}

// Only the final extension is dropped ("Agent.Upd.exe" gives "Agent.Upd"). The running agent's
// class and path both add "X_" in front of the base name, with or without an extension, and the
// path keeps its directory, blanks included.
TEST(ClassNames, AgentClassesDropOnlyTheLastExtension) {
  EXPECT_EQ(stub::MainWindowClassName(true, R"(C:\p\Agent.Upd.exe)"), ".AutoUpdate.Agent.Upd");
  EXPECT_EQ(stub::MainWindowClassName(false, R"(C:\p\Agent.Upd.exe)"), R"(C:\p\Agent.Upd.exe)");
  EXPECT_EQ(stub::RunningAgentClassName("agent.exe"), ".AutoUpdate.X_agent");
  EXPECT_EQ(stub::RunningAgentClassName("agent"), ".AutoUpdate.X_agent");
  EXPECT_EQ(stub::RunningAgentPath(R"(C:\p q\agent.exe)"), R"(C:\p q\X_agent.exe)");
}

// Only the low 16 bits are used: 0x5A8B9C6D has 0x9C6D, which is 40045. A missing separator is
// added, and doubled trailing backslashes collapse to one.
TEST(WorkingFolderName, UsesTheTimeHalfOfTheDosDateTime) {
  EXPECT_EQ(stub::WorkingFolderName(R"(C:\Temp\)", 0x5A8B9C6Du), R"(C:\Temp\SETUP_40045)");
  EXPECT_EQ(stub::WorkingFolderName(R"(C:\Temp)", 0x0000FFFFu), R"(C:\Temp\SETUP_65535)");
  EXPECT_EQ(stub::WorkingFolderName(R"(C:\Temp\\)", 0), R"(C:\Temp\SETUP_0)");
}

// The batch repeats DEL until the file is gone. It then optionally removes the folder with RD and
// finally deletes itself, with CRLF line ends. The last argument is wrapped around every path, so
// a short path without blanks can go unquoted.
TEST(SelfDeleteBatch, QuotedWithAndWithoutFolderRemoval) {
  EXPECT_EQ(stub::SelfDeleteBatchText(R"(C:\T\_DEL_ME_.BAT)", R"(C:\a b\s.exe)", R"(C:\a b)", false, "\""),
            ":START\r\nDEL \"C:\\a b\\s.exe\"\r\nIF exist \"C:\\a b\\s.exe\" GOTO START\r\n"
            "DEL \"C:\\T\\_DEL_ME_.BAT\"\r\n");
  EXPECT_EQ(stub::SelfDeleteBatchText(R"(C:\T\_DEL_ME_.BAT)", R"(C:\AB~1\s.exe)", R"(C:\AB~1)", true, ""),
            ":START\r\nDEL C:\\AB~1\\s.exe\r\nIF exist C:\\AB~1\\s.exe GOTO START\r\nRD C:\\AB~1\r\n"
            "DEL C:\\T\\_DEL_ME_.BAT\r\n");
}

// W is built as handle, owner, title flag, visible flag, and the result is an index into the list
// or -1. In the first case the window that owns a listed dialog beats the dialog, even though the
// dialog has both a title and visibility.
TEST(ChooseMainWindow, OwnersTitlesAndVisibility) {
  using W = stub::TopLevelWindow;
  // A hidden untitled helper, the owner of a dialog, and the dialog itself.
  EXPECT_EQ(stub::ChooseMainWindow({W{1, 0, false, false}, W{2, 0, true, false}, W{3, 2, true, true}}), 1);
  // Equal scores: the first collected wins.
  EXPECT_EQ(stub::ChooseMainWindow({W{1, 0, true, false}, W{2, 0, true, false}}), 0);
  // Visibility decides between otherwise equal windows.
  EXPECT_EQ(stub::ChooseMainWindow({W{1, 0, false, false}, W{2, 0, false, true}}), 1);
  // An owner outside the list scores nothing.
  EXPECT_EQ(stub::ChooseMainWindow({W{5, 99, false, false}}), -1);
  // An empty list gives -1 too, so a caller must check before indexing.
  EXPECT_EQ(stub::ChooseMainWindow({}), -1);
}

}  // namespace
