// The temporary folder the tests share: made fresh, refused loudly when it cannot
// be made, and removed with everything in it (and nothing else).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "TempFolder.h"
#include "TestFiles.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;

TEST(TempFolder, IsMadeFreshUnderItsParentAndRemovedWithItsContent) {
  const TempFolder parent;
  std::string path;
  {
    const TempFolder a(parent.Path(), "box"), b(parent.Path(), "box");
    path = a.Path();
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), parent.Path());
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("box-", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "private to its owner";
    a.Write("deep/er/file.txt", "text");
  }
  EXPECT_FALSE(Exists(path)) << "removed with its content";
  EXPECT_TRUE(Exists(parent.Path())) << "the parent stays";
}

TEST(TempFolder, MakesAMissingParent) {
  const TempFolder outer;
  const TempFolder inner(outer.File("not/yet"), "x");
  EXPECT_TRUE(Exists(inner.Path()));
}

TEST(TempFolder, ThrowsWhenTheFolderCannotBeMade) {
  const TempFolder outer;
  outer.Write("a-file", "x");  // a file where the parent folder should be
  EXPECT_THROW(TempFolder(outer.File("a-file"), "x"), std::runtime_error);
  // Nothing else was touched: the file is still there, with its content.
  EXPECT_EQ(ReadFile(outer.File("a-file")), "x");
}

TEST(TestFiles, WriteThenReadAndRefuseAnUnwritablePath) {
  const TempFolder dir;
  const std::string bytes("a\0b\r\n", 5);
  testsupport::WriteFile(dir.File("sub/f.bin"), bytes);
  EXPECT_EQ(ReadFile(dir.File("sub/f.bin")), bytes);
  EXPECT_EQ(ReadFile(dir.File("missing")), "");
  dir.Write("file", "x");
  EXPECT_THROW(testsupport::WriteFile(dir.File("file/below"), "y"), std::runtime_error);
}

}  // namespace
