/*
 * Checks which record names extraction accepts and how a name is joined to the target folder.
 * Either separator counts, and a name is refused when it is empty, rooted, has a drive or stream
 * colon, has a part of two or more dots (trailing spaces included), or names a reserved device
 * even with an extension.
 */
#include <gtest/gtest.h>

#include "core/RecordName.h"

namespace {

TEST(RecordName, OnlyNamesThatStayInsideTheFolderAreSafe) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"setup.exe", true},
      {"sub\\dir\\a.txt", true},
      {"sub/dir/a.txt", true},
      {"a..b.txt", true},
      {"..x", true},
      {"./a.txt", true},
      {"console.txt", true},
      {"COM10", true},
      {"", false},
      {"..", false},
      {"..\\a", false},
      {"a/../../b", false},
      {"a\\..", false},
      {".. ", false},
      {"a/.../b", false},
      {"\\a.txt", false},
      {"/a.txt", false},
      {"\\\\srv\\s\\a", false},
      {"C:\\a.txt", false},
      {"C:a.txt", false},
      {"a.txt:zone", false},
      {"CON", false},
      {"nul.txt", false},
      {"sub\\Com1.log", false},
      {"LPT9", false},
      {"AUX .x", false},
      {"/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stub::IsSafeRecordName(c.name), c.safe);
  }
}

TEST(RecordName, TargetAndSubFolders) {
  // Both separators become backslashes, a doubled one collapses, and the folder's trailing
  // backslash is not repeated.
  EXPECT_EQ(stub::RecordTargetPath("C:\\T\\SETUP_1\\", "a/b\\\\c.txt"), "C:\\T\\SETUP_1\\a\\b\\c.txt");
  EXPECT_EQ(stub::RecordTargetPath("C:\\T", "x.exe"), "C:\\T\\x.exe");
  EXPECT_EQ(stub::RecordSubFolders("C:\\T", "a/b\\c.txt"), (std::vector<std::string>{"C:\\T\\a", "C:\\T\\a\\b"}));
  EXPECT_TRUE(stub::RecordSubFolders("C:\\T", "c.txt").empty());
}

}  // namespace
