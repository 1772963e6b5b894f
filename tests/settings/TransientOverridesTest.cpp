/*
 * Checks the text form of the eight transient overrides, how Parse merges a list into the current
 * values, and how Apply and Set treat values. Each override holds a byte, and 255 means not set.
 * Parse takes the first character as the separator and replaces a value only where the item is a
 * number from 0 to 255; every other value stays. Apply replaces the file's value only for 0 or 1.
 */
#include <gtest/gtest.h>

#include "update/TransientOverrides.h"

namespace {

using stub::TransientOverrides;

TEST(TransientOverrides, TextFormAndRoundTrip) {
  TransientOverrides overrides;
  // Fresh overrides are all 255, that is, not set.
  EXPECT_EQ(overrides.Text(), "|255|255|255|255|255|255|255|255|");
  overrides.Set(stub::kOverrideAskBeforeCheck, 1);
  overrides.Set(stub::kOverrideConfirmDownload, 0);
  overrides.Set(stub::kOverrideConfirmInstallForce, 1);
  EXPECT_EQ(overrides.Text(), "|1|0|255|255|255|255|255|1|");

  TransientOverrides copy;
  copy.Parse(overrides.Text());
  EXPECT_EQ(copy.Text(), overrides.Text());
  for (int i = 0; i < stub::kTransientOverrideCount; ++i) EXPECT_EQ(copy.Get(i), overrides.Get(i)) << i;
}

TEST(TransientOverrides, ParsingKeepsItemsThatAreMissingOrNoNumbers) {
  const struct {
    const char* text;
    const char* result;  // starting from |0|1|0|1|0|1|0|1|
  } cases[] = {
      {"|1|0|255|255|255|255|255|255|", "|1|0|255|255|255|255|255|255|"},
      {"|255|", "|255|1|0|1|0|1|0|1|"},
      {"|x|yes| 1 |256|-1||7|", "|0|1|1|1|0|1|7|1|"},  // blanks around a number are fine
      {"", "|0|1|0|1|0|1|0|1|"},
      {"|1|1|1|1|1|1|1|1|1|1|", "|1|1|1|1|1|1|1|1|"},
      {",0,0,", "|0|0|0|1|0|1|0|1|"},   // any separator, by list rules
      {"|1|0|1", "|1|0|0|1|0|1|0|1|"},  // an unclosed last item is no item
  };
  for (const auto& c : cases) {
    TransientOverrides overrides;
    // A known pattern that is not the default makes it visible which items a case keeps. Worked
    // for the blanks case: x, yes, 256, -1 and the empty item keep 0, 1, 1, 0 and 1, while " 1 "
    // and 7 replace their values.
    overrides.Parse("|0|1|0|1|0|1|0|1|");
    overrides.Parse(c.text);
    EXPECT_EQ(overrides.Text(), c.result) << c.text;
  }
}

TEST(TransientOverrides, OnlyZeroAndOneReplaceTheFileValue) {
  TransientOverrides overrides;
  overrides.Parse("|1|0|255|7|255|255|255|255|");
  EXPECT_TRUE(overrides.Apply(0, false));
  EXPECT_FALSE(overrides.Apply(1, true));
  // Values other than 0 and 1, such as 255 or 7, fall back to the file's value.
  EXPECT_TRUE(overrides.Apply(2, true));  // not set: the file's value
  EXPECT_FALSE(overrides.Apply(2, false));
  EXPECT_TRUE(overrides.Apply(3, true));   // 7 counts as not set
  EXPECT_TRUE(overrides.Apply(99, true));  // no such override
  // Index 8 is past the eight overrides and 300 does not fit a byte; both Set calls fail and leave
  // the values unchanged.
  EXPECT_FALSE(overrides.Set(8, 1));
  EXPECT_FALSE(overrides.Set(0, 300));
  EXPECT_EQ(overrides.Get(0), 1);
  EXPECT_EQ(overrides.Get(-1), stub::kOverrideNotSet);
}

}  // namespace
