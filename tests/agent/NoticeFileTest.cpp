/*
 * Checks the notice reader. DescrambleNotice undoes the XOR only behind the exact-case prefix and
 * passes any other text through unchanged. ParseNotice takes the token from the second
 * bar-separated field and the text from everything after the fourth bar.
 */
#include <gtest/gtest.h>

#include "update/NoticeFile.h"

namespace {

TEST(NoticeFile, DescramblesWithAlternatingKey) {
  // k = 3: positions 1-4 are XORed with 1+3, 2-3, 3+3, 4-3 (mod 256): 4, 255, 6, 1.
  EXPECT_EQ(stub::DescrambleNotice(std::string("Scrambled=01\x03\x78\x9e\x64\x7d")), "|ab|");
  // A key above 127 and a text longer than the alternation.
  const std::string scrambled =
      "Scrambled=01\xc8\xb1\x46\x9f\x73\x86\x7b\x81\x3c\xb0\x3e\xb1\x38\x9d\x2f\xab\x3c\xb1\x2f\xa9\x29";
  EXPECT_EQ(stub::DescrambleNotice(scrambled), "x|TOKEN|a|b|Hi|there");
}

TEST(NoticeFile, TextsWithoutThePrefixStayAsTheyAre) {
  EXPECT_EQ(stub::DescrambleNotice("x|T|a|b|plain"), "x|T|a|b|plain");
  EXPECT_EQ(stub::DescrambleNotice("scrambled=01\x03\x78"), "scrambled=01\x03\x78");  // exact case only
  EXPECT_EQ(stub::DescrambleNotice(""), "");
}

// The prefix alone, or the prefix with only its key byte, leaves nothing to descramble, so the
// notice is empty and has no token.
TEST(NoticeFile, PrefixWithNothingAfterItIsAnEmptyNotice) {
  EXPECT_EQ(stub::DescrambleNotice("Scrambled=01"), "");
  EXPECT_EQ(stub::DescrambleNotice("Scrambled=01\x05"), "");
  const stub::NoticeContent notice = stub::ParseNotice("Scrambled=01");
  EXPECT_FALSE(notice.hasToken);
  EXPECT_EQ(notice.text, "");
}

// Text is everything after the fourth bar, later bars included, and is empty when there are fewer
// than four bars. A token needs the bar that closes it, so a lone "|TOKEN" has none.
TEST(NoticeFile, FieldsTokenAndTheRestAsText) {
  const struct {
    const char* file;
    bool hasToken;
    const char* token;
    const char* text;
  } cases[] = {
      {"head|TOKEN|x|y|New version<P>now | with bars", true, "TOKEN", "New version<P>now | with bars"},
      {"|TOKEN||||", true, "TOKEN", "|"},
      {"|TOKEN|x|y|", true, "TOKEN", ""},
      {"|TOKEN|x|", true, "TOKEN", ""},
      {"|TOKEN", false, "", ""},
      {"no bars at all", false, "", ""},
  };
  for (const auto& c : cases) {
    const stub::NoticeContent notice = stub::ParseNotice(c.file);
    EXPECT_EQ(notice.hasToken, c.hasToken) << c.file;
    EXPECT_EQ(notice.token, c.token) << c.file;
    EXPECT_EQ(notice.text, c.text) << c.file;
  }
  // The scrambled file from the first test parses after descrambling, giving the same token and
  // the text from after its fourth bar.
  const stub::NoticeContent scrambled = stub::ParseNotice(
      "Scrambled=01\xc8\xb1\x46\x9f\x73\x86\x7b\x81\x3c\xb0\x3e\xb1\x38\x9d\x2f\xab\x3c\xb1\x2f\xa9\x29");
  EXPECT_EQ(scrambled.token, "TOKEN");
  EXPECT_EQ(scrambled.text, "Hi|there");
}

}  // namespace
