// The alternative extraction folder lies in C:\ or C:\TEMP under a guessable name: it is
// created exclusively, and a name another user took first is skipped, never used or
// deleted.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/TempSpace.h"

namespace {

using stub::FolderCreation;

// A drive on which some names are taken (by another user's folder, file or link) and on
// which creating a folder may fail otherwise (no rights, no such parent).
struct Drive {
  std::set<std::string> taken;
  std::set<std::string> failing;
  std::vector<std::string> tried;
  FolderCreation Create(const std::string& folder) {
    tried.push_back(folder);
    if (failing.count(folder)) return FolderCreation::Failed;
    if (!taken.insert(folder).second) return FolderCreation::NameTaken;
    return FolderCreation::Created;
  }
};

TEST(AlternativeFolder, NextNumberStaysInTheRange) {
  const struct {
    int number, next;
  } cases[] = {
      {stub::kAlternativeNumberLow, stub::kAlternativeNumberLow + 1},
      {54321, 54322},
      {stub::kAlternativeNumberHigh - 1, stub::kAlternativeNumberHigh},
      {stub::kAlternativeNumberHigh, stub::kAlternativeNumberLow},
      {stub::kAlternativeNumberLow - 1, stub::kAlternativeNumberLow},
      {-5, stub::kAlternativeNumberLow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(stub::NextAlternativeNumber(c.number), c.next);
  }
}

TEST(AlternativeFolder, TakenNamesAreSkippedNeverUsed) {
  const std::string root = "C:\\TEMP";
  const struct {
    const char* name;
    int first;
    std::vector<std::string> taken;
    std::vector<std::string> failing;
    std::string made;
    std::size_t tries;
  } cases[] = {
      {"free name", 12345, {}, {}, "C:\\TEMP_12345", 1},
      {"taken: the next one", 12345, {"C:\\TEMP_12345"}, {}, "C:\\TEMP_12346", 2},
      {"two taken", 12345, {"C:\\TEMP_12345", "C:\\TEMP_12346"}, {}, "C:\\TEMP_12347", 3},
      {"wraps at the top", 100000, {"C:\\TEMP_100000"}, {}, "C:\\TEMP_10000", 2},
      {"other failure gives up", 12345, {"C:\\TEMP_12345"}, {"C:\\TEMP_12346"}, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    drive.taken.insert(c.taken.begin(), c.taken.end());
    drive.failing.insert(c.failing.begin(), c.failing.end());
    const std::string made =
        stub::CreateAlternativeFolder(root, c.first, [&](const std::string& folder) { return drive.Create(folder); });
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(drive.tried.size(), c.tries);
    for (const std::string& name : c.taken) EXPECT_NE(made, name) << "another user's folder was used";
  }
}

// Someone who takes every name only makes the stub extract in its usual folder: the
// attempts end after a few names (each one is a system call), and no taken folder is used.
TEST(AlternativeFolder, AllNamesTakenGivesNoFolder) {
  Drive drive;
  for (int n = stub::kAlternativeNumberLow; n <= stub::kAlternativeNumberHigh; ++n)
    drive.taken.insert(stub::AlternativeExtractionFolder("D:\\TEMP\\TEMP", n));
  const std::string made = stub::CreateAlternativeFolder(
      "D:\\TEMP\\TEMP", 54321, [&](const std::string& folder) { return drive.Create(folder); });
  EXPECT_EQ(made, "");
  EXPECT_EQ(drive.tried.size(), 100u);
}

}  // namespace
