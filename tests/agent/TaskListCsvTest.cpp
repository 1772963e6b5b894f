/*
 * Checks the reader of task-list CSV output. Fields are quoted, with doubled quotes inside them,
 * and lines without a valid name and process ID are skipped. The name lookup ignores case but
 * needs the whole name.
 */
#include <gtest/gtest.h>

#include "update/TaskListCsv.h"

namespace {

TEST(TaskListCsv, ReadsNamesAndIdsSkippingHeadingAndDamage) {
  const std::string output =
      "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n"
      "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
      "\"product.exe\",\"1234\",\"Console\",\"1\",\"5,432 K\"\r\n"
      "\r\n"
      "\"odd \"\"name\"\", with comma.exe\",\"77\",\"Console\",\"1\",\"1 K\"\r\n"
      "\"noid.exe\",\"\",\"Console\"\r\n"
      "\"minus.exe\",\"-5\",\"Console\"\r\n"
      "\"huge.exe\",\"99999999999\",\"Console\"\r\n"
      "\"\",\"12\"\r\n"
      "garbage line\n"
      "PRODUCT.EXE,4321";  // unquoted and without a line end
  // Of the eleven lines, four survive. The heading, the blank line, the lines with an empty,
  // negative or overflowing ID, the empty name and the line without a comma are dropped.
  const std::vector<stub::TaskListEntry> entries = stub::ParseTaskListCsv(output);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].imageName, "System Idle Process");
  EXPECT_EQ(entries[0].processId, 0u);
  EXPECT_EQ(entries[1].imageName, "product.exe");
  EXPECT_EQ(entries[1].processId, 1234u);
  EXPECT_EQ(entries[2].imageName, "odd \"name\", with comma.exe");
  EXPECT_EQ(entries[2].processId, 77u);
  EXPECT_EQ(entries[3].processId, 4321u);

  // "product" without ".exe" matches nothing, because the lookup compares whole names.
  EXPECT_EQ(stub::TaskListProcessesNamed(entries, "Product.exe"), (std::vector<std::uint32_t>{1234, 4321}));
  EXPECT_TRUE(stub::TaskListProcessesNamed(entries, "product").empty());
  EXPECT_TRUE(stub::ParseTaskListCsv("").empty());
}

}  // namespace
