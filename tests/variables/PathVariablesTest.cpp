#include <gtest/gtest.h>

#include <algorithm>

#include "FakeHostSystem.h"
#include "util/PathVariables.h"

namespace {

// The made-up machine of these tests: application folder C:\App, Windows in C:\windows,
// temporary folder C:\Temp, the stub in C:\Program Files\App.
class Variables : public ::testing::Test {
 protected:
  Variables() : variables(machine) {
    machine.SetRegistry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner",
                        "Owner Name");
    machine.SetRegistry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOrganization",
                        "Org Inc");
    machine.SetRegistry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                        "C:\\Program Files");
    machine.SetRegistry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
                        "C:\\Program Files\\Common Files");
    machine.SetRegistry("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        "Start Menu", "C:\\Menu");
    machine.folderPaths[0x8005] = "C:\\Users\\joe\\Documents";
    machine.AddDirectories({"C:\\Users\\joe\\Documents", "C:\\Users\\joe", "C:\\windows\\system"});
    variables.SetInstallFolders("C:\\App", "C:\\Shared", "C:\\Aux");
  }
  std::string Expand(const std::string& text, const std::string& suffix = "\\") {
    return variables.Expand(text, suffix, false);
  }

  fake::Machine machine;
  stub::PathVariables variables;
};

struct ExpandCase {
  const char* text;
  const char* expected;
};

TEST_F(Variables, FolderValuesTakeTheSuffixUnlessAtTheEndBeforeABlankOrAListSeparator) {
  const ExpandCase cases[] = {
      {"<InstallDir>setup.exe", "C:\\App\\setup.exe"},
      // The doubled backslash of step 5 collapses in step 6.
      {"<InstallDir>\\setup.exe", "C:\\App\\setup.exe"},
      {"<TempDir>", "C:\\Temp"},
      {"x=<TempDir>", "x=C:\\Temp"},
      {"<InstallDir> /hide", "C:\\App /hide"},
      {"|<InstallDir>|<TempDir>|", "|C:\\App|C:\\Temp|"},
      {",<InstallCommonDir>,<InstallAuxDir>,", ",C:\\Shared,C:\\Aux,"},
      // A letter or "<" after the variable is never a list separator.
      {"a<InstallDir>a", "aC:\\App\\a"},
      {"<<InstallDir><", "<C:\\App\\<"},
      {"<installdir>X", "C:\\App\\X"},
      {"<TEMPDIR>x", "C:\\Temp\\x"},
      {"<WinDir>Fonts", "C:\\windows\\Fonts"},
      {"<WinSysDir>a", "C:\\windows\\system32\\a"},
      {"<WinSys32Dir>a", "C:\\windows\\system32\\a"},
      {"<SrcDir>a", "C:\\Program Files\\App\\a"},
      {"<ServiceDir>", "C:\\Program Files\\App"},
      {"<ProgramFilesDir>x", "C:\\Program Files\\x"},
      {"<CommonFilesDir>x", "C:\\Program Files\\Common Files\\x"},
      {"<StartMenuDir>x", "C:\\Menu\\x"},
      {"<MyDocumentsDir>x", "C:\\Users\\joe\\Documents\\x"},
      {"<UserDir>", "C:\\Users\\joe"},
      // Drives and disks never take the suffix.
      {"<InstallDrive>x", "C:\\x"},
      {"<WinDisk>x", "C:x"},
      {"<OriginDisk>", "C:"},
      // Every occurrence is replaced; the first one decides the suffix.
      {"<InstallDir>a;<InstallDir>b", "C:\\App\\a;C:\\App\\b"},
      {"<InstallDir> <InstallDir>", "C:\\App C:\\App"},
      // Texts that are no variables stay.
      {"<InstallDir", "<InstallDir"},
      {"<NoSuchVariable>x", "<NoSuchVariable>x"},
      {"", ""},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  EXPECT_EQ(Expand("<InstallDir>setup.exe", ""), "C:\\Appsetup.exe");
  EXPECT_EQ(Expand("<InstallDir>\\a", "/"), "C:\\App/\\a");
}

TEST_F(Variables, LongFolderNamesRemoveTheShortInstallationNames) {
  const ExpandCase cases[] = {
      {"<Windows Directory>x <InstallDir>y", "C:\\windows\\x y"},
      {"<Application Folder>x|<InstallCommonDir>|<InstallAuxDir>", "C:\\App\\x||"},
      {"<InstallDir>x <System Directory>", "x C:\\windows\\system32"},
      {"<Common Folder>a", "C:\\Shared\\a"},
      {"<Auxiliary Folder>a", "C:\\Aux\\a"},
      // Without a long name the short names are expanded.
      {"<InstallDir>x <WinDir>", "C:\\App\\x C:\\windows"},
      // A text that collapses to nothing.
      {"<AbsoluteDir>", ""},
      {"<AbsoluteDir><InstallDir>a", "C:\\App\\a"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(Variables, DoubledBackslashesCollapseOnlyWhenAFolderWasExpanded) {
  machine.leadBytes = {'\x81'};
  const std::string dbcs = std::string("<TempDir>\x81") + "\\\\x";
  const ExpandCase cases[] = {
      {"<TempDir>\\\\x", "C:\\Temp\\\\x"},  // pairs collapse one at a time: "\\\" gives "\\"
      {"\\\\server\\share\\<InstallDir>a", "\\\\server\\share\\C:\\App\\a"},
      // In a list the separator protects the pair behind it...
      {"|<TempDir>|\\\\srv\\s|", "|C:\\Temp|\\\\srv\\s|"},
      // ...except at the start of the rest, which always collapses.
      {"|\\\\srv\\s|<TempDir>|", "|\\srv\\s|C:\\Temp|"},
      // Name variables alone change nothing that would collapse.
      {"x\\\\y<LoggedUserName>", "x\\\\yjoe"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  // Behind a DBCS lead byte the pair is a character and a backslash: kept.
  EXPECT_EQ(Expand(dbcs), std::string("C:\\Temp\\\x81") + "\\\\x");
  EXPECT_EQ(stub::CollapseDoubledBackslashes(machine, "\\\\\\\\"), "\\\\\\");
  EXPECT_EQ(stub::CollapseDoubledBackslashes(machine, "\\"), "\\");
}

TEST_F(Variables, DateTokens) {
  const ExpandCase cases[] = {
      {"<Date=#>", "05/March/2024"},
      {"<Date=0>", "8830"},
      {"log_<date=1>.txt", "log_05-03-24.txt"},
      {"<Date=2>", "03-05-24"},
      {"<Date=3>", "24-03-05"},
      {"<Date=4>", "05-03-2024"},
      {"<Date=5>", "03-05-2024"},
      {"<Date=6>", "2024-03-05"},
      {"<Date=7>", "2024-03-05 07:08:09"},
      // Unknown formats and a missing ">" leave the text as it is.
      {"<Date=8>", "<Date=8>"},
      {"<Date=x>", "<Date=x>"},
      {"<Date=>", "<Date=>"},
      {"<Date=6", "<Date=6"},
      {"<Date=66>", "<Date=66>"},
      // Only the first token is expanded.
      {"<Date=6>_<Date=4>", "2024-03-05_<Date=4>"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(Variables, DayCountSince2000IsTruncatedTowardZero) {
  const struct {
    stub::LocalDateTime when;
    const char* days;
  } cases[] = {
      {{2000, 1, 1, 0, 0, 0}, "0"},    {{2000, 1, 1, 23, 59, 59}, "0"},
      {{2000, 1, 2, 0, 0, 0}, "1"},    {{1999, 12, 31, 12, 0, 0}, "0"},  // -0.5 days
      {{1999, 12, 31, 0, 0, 0}, "-1"}, {{2024, 2, 29, 6, 0, 0}, "8825"},
  };
  for (const auto& c : cases) {
    machine.now = c.when;
    EXPECT_EQ(Expand("<Date=0>"), c.days) << c.when.year << "-" << c.when.month << "-" << c.when.day;
  }
}

TEST_F(Variables, NamesOfTheUserAndTheMachine) {
  machine.userName = "  joe ";
  machine.computerName = " BOX\t";
  const ExpandCase cases[] = {
      {"<LoggedUserName>", "joe"},
      {"<UserName>/<CompanyName>", "Owner Name/Org Inc"},
      {"<ComputerName>", "BOX"},
      {"<CurrentDomainName>", "WORKGROUP"},
      {"<LastExecutableExitCode><ReqFreeDiskSpaceMB>", "00"},
      {"[<EnteredUserName><EnteredCompanyName><EnteredSerialNum><EnteredStartProgramMenu><VendorCompanyName>"
       "<ProjectName><ProgramDescriptiveName><ProgramVersion><SelectedLanguage><UnInstallExePath>]",
       "[]"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  // Without a registered owner the logged user stands in; 9x systems read the Windows key.
  machine.nt = false;
  EXPECT_EQ(Expand("<UserName>|<CompanyName>"), "joe|");
}

TEST_F(Variables, OriginFromTheSwitchOrTheStubAskedForOnce) {
  machine.originSwitch = "D:\\First Disk\\setup.exe";
  EXPECT_EQ(Expand("<OriginDir>x <OriginDrive> <OriginDisk>"), "D:\\First Disk\\x D:\\ D:");
  machine.originSwitch = "E:\\other.exe";  // read once: later changes do not count
  EXPECT_EQ(variables.OriginExe(), "D:\\First Disk\\setup.exe");

  fake::Machine plain;
  stub::PathVariables own(plain);
  EXPECT_EQ(own.Expand("<OriginDir>", "\\", false), "C:\\Program Files\\App");
  EXPECT_EQ(own.OriginExe(), "C:\\Program Files\\App\\agent.exe");
}

TEST_F(Variables, FoldersLookedUpOnlyWhenTheirVariableOccurs) {
  machine.runTimeFolders = {{3, "C:\\RT3"}};
  EXPECT_EQ(Expand("<RunTimeDir_3>bin"), "C:\\RT3\\bin");
  EXPECT_EQ(std::count(machine.asked.begin(), machine.asked.end(), "runtime:3"), 1);
  EXPECT_EQ(std::count_if(machine.asked.begin(), machine.asked.end(),
                          [](const std::string& a) { return a.rfind("runtime:", 0) == 0; }),
            1);
  machine.asked.clear();
  EXPECT_EQ(Expand("plain text"), "plain text");
  EXPECT_TRUE(machine.asked.empty());
}

TEST_F(Variables, SixteenBitSystemAndFontFolders) {
  EXPECT_EQ(Expand("<WinSys16Dir>"), "C:\\windows\\system");
  EXPECT_EQ(Expand("<System16 Directory>a"), "C:\\windows\\system\\a");
  machine.directories.clear();
  machine.AddDirectories({"C:\\windows\\System"});
  machine.system = "C:\\winnt\\sys32";
  EXPECT_EQ(Expand("<WinSys16Dir>"), "C:\\windows\\System");
  machine.directories.clear();
  EXPECT_EQ(Expand("<WinSys16Dir>"), "C:\\winnt\\sys32");

  EXPECT_EQ(Expand("<FontDir>"), "C:\\windows\\Fonts");
  machine.SetRegistry("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Fonts", "D:\\Fonts");
  EXPECT_EQ(Expand("<FontDir>"), "C:\\windows\\Fonts");  // the registered folder does not exist
  machine.AddDirectories({"D:\\Fonts"});
  EXPECT_EQ(Expand("<FontDir>"), "D:\\Fonts");
}

TEST_F(Variables, DotsResolvedForPlainTextsAndEachListField) {
  EXPECT_EQ(variables.Expand("<InstallDir>..\\Other\\a.exe", "\\", true), "C:\\Other\\a.exe");
  EXPECT_EQ(variables.Expand("C:\\a\\b\\..\\c", "\\", true), "C:\\a\\c");
  EXPECT_EQ(variables.Expand("|C:\\a\\..\\b|C:\\keep|<TempDir>\\..\\x|", "\\", true), "|C:\\b|C:\\keep|C:\\x|");
  EXPECT_EQ(variables.Expand(",C:\\a\\..\\b,", "\\", true), ",C:\\b,");
  // Without the flag, or without dot parts, the full-path look-up is not asked.
  machine.asked.clear();
  EXPECT_EQ(variables.Expand("C:\\a\\..\\b", "\\", false), "C:\\a\\..\\b");
  EXPECT_EQ(variables.Expand("C:\\a..b", "\\", true), "C:\\a..b");
  EXPECT_TRUE(std::none_of(machine.asked.begin(), machine.asked.end(),
                           [](const std::string& a) { return a.rfind("full:", 0) == 0; }));
}

TEST_F(Variables, PartialAndGenericExpansion) {
  EXPECT_EQ(variables.Expand("<UserName>\\<InstallDir>", "\\", false, false), "Owner Name\\<InstallDir>");
  variables.SetGenericValues("|Product=Widget|Empty=|");
  EXPECT_EQ(variables.Expand("<Product> <Empty> <Other>", "\\", false, true, true), "Widget  <Other>");
  EXPECT_EQ(variables.Expand("<Product>", "\\", false, true, false), "<Product>");
}

TEST(GenericTokens, OnePassWithoutRescanningValues) {
  const struct {
    const char* text;
    const char* values;
    const char* expanded;
  } cases[] = {
      {"<a>-<B>-<c>", "|A=1|b=two|", "1-two-<c>"},
      {"<<a>>", "|a=x|", "<x>"},                          // the innermost token counts
      {"<a", "|a=x|", "<a"},                              // no closing ">"
      {"<a><b>", "|a=<b><b>|b=<a><a>|", "<b><b><a><a>"},  // values are not expanded again
      {"<a>", "|a=1|a=2|", "1"},                          // the first field of a name wins
      {"<>", "|=x|", "<>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stub::ReplaceGenericTokens(c.text, c.values), c.expanded) << c.text;
  }
  // Values that name each other grow the text by one value per token, not exponentially.
  std::string values = "|", text, expanded;
  for (int i = 0; i < 40; ++i) {
    const std::string next = "<v" + std::to_string(i + 1) + ">";
    values += "v" + std::to_string(i) + "=" + next + next + "|";
    text += "<v" + std::to_string(i) + ">";
    expanded += next + next;
  }
  EXPECT_EQ(stub::ReplaceGenericTokens(text, values), expanded);
}

}  // namespace
