/*
 * Checks stub::MegabytesText, which shows bytes as mebibytes with fewer decimals as the value
 * grows. Three decimals are used below 1, two up to 10 and one above, chosen before rounding.
 * Negative and NaN inputs show as 0.000.
 */
#include <gtest/gtest.h>

#include <limits>

#include "util/Megabytes.h"

namespace {

TEST(MegabytesText, DecimalsFollowTheSize) {
  const double MiB = 1048576.0;
  const struct {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0.000"},
      {-5 * MiB, "0.000"},  // negative counts as 0
      {std::numeric_limits<double>::quiet_NaN(), "0.000"},
      {0.5 * MiB, "0.500"},
      {1536, "0.001"},
      {0.9996 * MiB, "1.000"},  // rounded below 1 MB: still three decimals
      {1 * MiB, "1.00"},
      {5 * MiB, "5.00"},
      {10 * MiB, "10.00"},  // 10 itself takes two decimals
      {10.04 * MiB, "10.0"},
      {50 * MiB, "50.0"},
      {1234.56 * MiB, "1234.6"},
  };
  for (const auto& c : cases) EXPECT_EQ(stub::MegabytesText(c.bytes), c.text) << c.bytes;
}

}  // namespace
