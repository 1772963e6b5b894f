/*
 * Checks how stub::SpecialFolder turns installer folder variables into folders on a fake::Machine,
 * and how stub::WithoutTrailingBackslash trims a path. ShellMachine answers every variable from
 * the fake's two look-up tables and registers every folder involved. The fallback test starts each
 * case from an empty machine that holds only the Windows folder and, optionally, a profile root.
 * The last SpecialFolder test breaks single look-ups on ShellMachine to show that a candidate is
 * used only when the machine lists it as a directory.
 */
#include <gtest/gtest.h>

#include "FakeHostSystem.h"
#include "util/SpecialFolders.h"

namespace {

// A machine whose shell look-ups all answer with existing folders.
fake::Machine ShellMachine() {
  fake::Machine m;
  m.folderPaths = {{0x8005, "C:\\Users\\joe\\Documents"},
                   {0x8023, "C:\\Users\\All Users\\Application Data"},
                   {0x801A, "C:\\Users\\joe\\AppData\\Roaming"},
                   {0x801C, "C:\\Users\\joe\\AppData\\Local"},
                   {0x802E, "C:\\Users\\Public\\Documents"}};
  // The desktop entry under key 16 keeps a trailing backslash, so the first test can check that
  // one is removed.
  m.specialPaths = {{11, "C:\\Menu\\joe"},           {22, "C:\\Menu\\all"},   {2, "C:\\Menu\\joe\\Programs"},
                    {23, "C:\\Menu\\all\\Programs"}, {16, "C:\\Desk\\joe\\"}, {25, "C:\\Desk\\all"}};
  // Each table path is registered, plus the parents that <UserDir>, <DocumentsAndSettingsDir> and
  // <AllUsersDir> are expected to give; an unregistered candidate would be passed over.
  m.AddDirectories({"C:\\Users\\joe\\Documents", "C:\\Users\\joe", "C:\\Users",
                    "C:\\Users\\All Users\\Application Data", "C:\\Users\\All Users",
                    "C:\\Users\\joe\\AppData\\Roaming", "C:\\Users\\joe\\AppData\\Local",
                    "C:\\Users\\Public\\Documents", "C:\\Menu\\joe", "C:\\Menu\\all", "C:\\Menu\\joe\\Programs",
                    "C:\\Menu\\all\\Programs", "C:\\Desk\\joe\\", "C:\\Desk\\all"});
  return m;
}

TEST(SpecialFolders, ShellLookUpsAndTheirParents) {
  fake::Machine m = ShellMachine();
  // Variable names match without regard to case, and the angle brackets are optional
  // ("AllUsersDesktopDir"); <TempDir> is not one of these variables and gives an empty string.
  const struct {
    const char* variable;
    const char* folder;
  } cases[] = {
      {"<UserDir>", "C:\\Users\\joe"},  // parent of the documents folder
      {"<DocumentsAndSettingsDir>", "C:\\Users"},
      {"<AllUsersDir>", "C:\\Users\\All Users"},
      {"<UserAppDataDir>", "C:\\Users\\joe\\AppData\\Roaming"},
      {"<UserLocalAppDataDir>", "C:\\Users\\joe\\AppData\\Local"},
      {"<AllUsersAppDataDir>", "C:\\Users\\All Users\\Application Data"},
      {"<MyDocumentsDir>", "C:\\Users\\joe\\Documents"},
      {"<AllUsersDocumentsDir>", "C:\\Users\\Public\\Documents"},
      {"<UserStartMenuDir>", "C:\\Menu\\joe"},
      {"<AllUsersStartMenuDir>", "C:\\Menu\\all"},
      {"<UserStartProgramMenuDir>", "C:\\Menu\\joe\\Programs"},
      {"<AllUsersStartProgramMenuDir>", "C:\\Menu\\all\\Programs"},
      {"<UserDesktopDir>", "C:\\Desk\\joe"},  // one trailing backslash removed
      {"<allusersdesktopdir>", "C:\\Desk\\all"},
      {"AllUsersDesktopDir", "C:\\Desk\\all"},
      {"<TempDir>", ""},
  };
  // Each failure is labelled with its variable, so one wrong row does not hide the others.
  for (const auto& c : cases) EXPECT_EQ(stub::SpecialFolder(m, c.variable), c.folder) << c.variable;
}

// The expected values show the order of candidates. For example, <UserStartMenuDir> gives the
// user's menu when it is registered, otherwise the all-users menu, which is returned although it
// is never registered.
TEST(SpecialFolders, FallbacksInOrderTheLastOneWhetherItExistsOrNot) {
  const struct {
    const char* what;
    bool profileRootExists;
    std::vector<const char*> moreDirectories;
    const char* variable;
    const char* folder;
  } cases[] = {
      {"profile root", true, {}, "<UserDir>", "C:\\windows\\Profiles\\joe"},
      {"no profile root: the Windows folder", false, {}, "<UserDir>", "C:\\windows"},
      {"", true, {}, "<DocumentsAndSettingsDir>", "C:\\windows\\Profiles\\joe"},
      {"", true, {}, "<AllUsersDir>", "C:\\windows"},
      {"missing fallback", true, {}, "<UserAppDataDir>", "C:\\windows\\Profiles\\joe\\Application Data"},
      {"missing fallback", false, {}, "<UserLocalAppDataDir>", "C:\\windows\\Application Data"},
      {"", true, {}, "<MyDocumentsDir>", "C:\\windows\\Profiles\\joe\\My Documents"},
      {"", true, {}, "<AllUsersAppDataDir>", "C:\\windows\\Application Data"},
      {"", true, {}, "<AllUsersDocumentsDir>", "C:\\windows\\Documents"},
      {"user's menu exists",
       true,
       {"C:\\windows\\Profiles\\joe\\Start Menu"},
       "<UserStartMenuDir>",
       "C:\\windows\\Profiles\\joe\\Start Menu"},
      {"user's menu missing: all users'", true, {}, "<UserStartMenuDir>", "C:\\windows\\Start Menu"},
      {"", true, {}, "<AllUsersStartMenuDir>", "C:\\windows\\Start Menu"},
      {"",
       true,
       {"C:\\windows\\Profiles\\joe\\Start Menu\\Programs"},
       "<UserStartProgramMenuDir>",
       "C:\\windows\\Profiles\\joe\\Start Menu\\Programs"},
      {"", true, {}, "<UserStartProgramMenuDir>", "C:\\windows\\Start Menu\\Programs"},
      {"", true, {}, "<AllUsersStartProgramMenuDir>", "C:\\windows\\Start Menu\\Programs"},
      {"", true, {"C:\\windows\\Profiles\\joe\\Desktop"}, "<UserDesktopDir>", "C:\\windows\\Profiles\\joe\\Desktop"},
      {"", true, {}, "<UserDesktopDir>", "C:\\windows\\Desktop"},
      {"", true, {}, "<AllUsersDesktopDir>", "C:\\windows\\Desktop"},
  };
  for (const auto& c : cases) {
    // A fresh machine per case keeps directories added by earlier rows from turning a fallback
    // into an existing candidate.
    fake::Machine m;  // no shell look-up answers
    m.AddDirectories({"C:\\windows"});
    if (c.profileRootExists) m.AddDirectories({"C:\\windows\\Profiles\\joe"});
    for (const char* d : c.moreDirectories) m.AddDirectories({d});
    EXPECT_EQ(stub::SpecialFolder(m, c.variable), c.folder) << c.variable << " " << c.what;
  }
}

TEST(SpecialFolders, CandidatesCountOnlyWhenTheyExist) {
  fake::Machine m = ShellMachine();
  m.AddDirectories({"C:\\windows"});
  // The documents folder exists, its parent does not: the user folder falls back.
  m.folderPaths[0x8005] = "C:\\Gone\\joe\\Documents";
  m.AddDirectories({"C:\\Gone\\joe\\Documents"});
  // "C:\Gone\joe" is not registered and there is no profile root, so <UserDir> ends at the Windows
  // folder. The documents folder itself still resolves on the next line.
  EXPECT_EQ(stub::SpecialFolder(m, "<UserDir>"), "C:\\windows");
  EXPECT_EQ(stub::SpecialFolder(m, "<MyDocumentsDir>"), "C:\\Gone\\joe\\Documents");
  // A look-up naming a missing folder is passed over.
  m.specialPaths[25] = "C:\\Nowhere";
  // The expected value is the all-users folder "C:\Users\All Users" with "Desktop" appended, even
  // though that folder is not registered.
  EXPECT_EQ(stub::SpecialFolder(m, "<AllUsersDesktopDir>"), "C:\\Users\\All Users\\Desktop");
}

TEST(SpecialFolders, TrailingBackslashOfADoubleByteCharacterStays) {
  fake::Machine m;
  // 0x81 is declared a lead byte, so the byte after it is read as the second half of one
  // character.
  m.leadBytes = {'\x81'};
  const std::string dbcs = std::string("C:\\A\x81") + "\\";
  // The final backslash is the trail byte of the double-byte character, not a separator, so the
  // text is unchanged.
  EXPECT_EQ(stub::WithoutTrailingBackslash(m, dbcs), dbcs);
  EXPECT_EQ(stub::WithoutTrailingBackslash(m, "C:\\A\\"), "C:\\A");
  EXPECT_EQ(stub::WithoutTrailingBackslash(m, "C:\\A\\\\"), "C:\\A\\");  // only one goes
  // Empty input stays empty, with no attempt to look at a last character.
  EXPECT_EQ(stub::WithoutTrailingBackslash(m, ""), "");
}

}  // namespace
