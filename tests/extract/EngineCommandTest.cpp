/*
 * Checks how the engine's command line is built from the extraction folder, the engine entry,
 * extra command-line text, a thread id and the stub path. It also checks the helper that removes
 * one switch, and the atom and dialog-class names built from a number. Inputs fixes every field
 * except the agent flag, so each case varies only the entry, the extra text and that flag.
 */
#include <gtest/gtest.h>

#include "core/EngineCommand.h"

namespace {

using stub::EngineCommandInputs;

// The stub path contains a space, so the expected commands show /OriginExe quoted.
EngineCommandInputs Inputs(const std::string& spec, const std::string& extra) {
  EngineCommandInputs in;
  in.extractionFolder = "C:\\TEMP\\SETUP_1234\\";
  in.engineEntry = spec;
  in.extraText = extra;
  in.threadId = 77;
  in.stubPath = "Z:\\dl\\my setup.exe";
  return in;
}

// Switches after the star are placed after the extra text. Agent mode appends /AutoUpdateProg
// last. An /OriginExe already in the extra text stops a second one from being added. Span switches
// are removed case-insensitively, which leaves the double space seen in the fourth case.
TEST(EngineCommand, EveryStep) {
  const struct {
    const char* spec;
    const char* extra;
    bool agent;
    const char* command;
  } cases[] = {
      {"setup.exe", "", false, "C:\\TEMP\\SETUP_1234\\setup.exe /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
      // switches behind the star follow the extra text
      {"setup.exe  * /quiet /log ", "/user=x", false,
       "C:\\TEMP\\SETUP_1234\\setup.exe /user=x /quiet /log /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
      {"setup.exe*", "", true,
       "C:\\TEMP\\SETUP_1234\\setup.exe /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\" /AutoUpdateProg"},
      // an /OriginExe= of the command line is kept and not added again; the span
      // switches go up to the next "/"
      {"setup.exe", " /SpanCdLvl=2 /SpanDiskFName1=\"D:\\pkg\\setup.exe.001\" /OriginExe=\"D:\\pkg\\setup.exe\"", false,
       "C:\\TEMP\\SETUP_1234\\setup.exe  /OriginExe=\"D:\\pkg\\setup.exe\" /TH_ID=_77"},
      {"a.exe", "/x /spancdlvl=2", false,
       "C:\\TEMP\\SETUP_1234\\a.exe /x /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
      // a star outside the name: the whole header line is the engine entry
      {"|run.exe|1|*", "", false, "C:\\TEMP\\SETUP_1234\\|run.exe|1| /TH_ID=_77 /OriginExe=\"Z:\\dl\\my setup.exe\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    EngineCommandInputs in = Inputs(c.spec, c.extra);
    in.isAgent = c.agent;
    EXPECT_EQ(stub::EngineCommandLine(in), c.command);
  }
}

// Removal runs from the switch up to the next "/", or to the end, and only for the first match. In
// the second case this leaves "p /a ". With no match the text is returned unchanged.
TEST(EngineCommand, OnlyTheFirstOccurrenceOfASpanSwitchGoes) {
  EXPECT_EQ(stub::RemoveFirstSwitch("p /SpanCdLvl=1 /a /SpanCdLvl=2", "/SpanCdLvl="), "p /a /SpanCdLvl=2");
  EXPECT_EQ(stub::RemoveFirstSwitch("p /a /SpanCdLvl=1", "/SpanCdLvl="), "p /a ");
  EXPECT_EQ(stub::RemoveFirstSwitch("p /a", "/SpanCdLvl="), "p /a");
}

// Each name is a fixed prefix followed by the number passed in.
TEST(EngineCommand, MeetingPointNames) {
  EXPECT_EQ(stub::CompletionAtomName(4242), "AutoUpdateAtomTokenByBrisel_4242");
  EXPECT_EQ(stub::EngineDialogClassName(4242), ".SDialog_Class_Name._4242");
  EXPECT_EQ(stub::kStillActive, 259u);
}

}  // namespace
