/*
 * Checks the Temp-drive space rules: whether free space is enough, the question shown when it is
 * not or when a notice is asked for, and how another fixed drive and folder are picked.
 */
#include <gtest/gtest.h>

#include "core/TempSpace.h"
#include "ui/LanguageStrings.h"

namespace {

// Formats a number as "<n>", truncated, so the expected text shows exactly which value went where.
std::string Mb(double bytes) { return "<" + std::to_string(static_cast<long long>(bytes)) + ">"; }

TEST(TempSpace, EnoughIsMoreThanRequiredInAnExistingFolder) {
  EXPECT_TRUE(stub::TempSpaceOk(100, 101, true));
  EXPECT_FALSE(stub::TempSpaceOk(100, 100, true));
  EXPECT_FALSE(stub::TempSpaceOk(0, 1e12, false));
}

TEST(TempSpace, QuestionOnlyForTheNoticeOrLimitedSpace) {
  stub::LangSetup([] { return std::string(); }, [] { return 9u; });
  const std::string details =
      "<P>Estimated space required on your Temp drive is: <T>  <5000> MB<P>"
      "Free space available on your Temp drive is: <T>  <4000> MB<P><P>Continue with Setup?<P>";
  // The drive letter is taken from the folder and upper-cased; 5000 required against 4000 free
  // gives the warning whatever the fourth argument.
  EXPECT_EQ(stub::TempSpaceQuestion("c:\\temp\\SETUP_1", 5000, 4000, false, Mb),
            "Limited Free Space on your Temp Drive! (C:)<P>" + details);
  EXPECT_EQ(stub::TempSpaceQuestion("d:\\x", 5000, 4000, true, Mb),
            "Limited Free Space on your Temp Drive! (D:)<P>" + details);
  // With enough space the fourth argument alone decides: true gives the notice, false an empty
  // string.
  EXPECT_EQ(stub::TempSpaceQuestion("E:\\x", 10, 4000, true, Mb),
            "Brisel will extract files to your Temp Drive (E:)<P><P>Estimated space required on your Temp drive is: "
            "<T>  <10> MB<P>Free space available on your Temp drive is: <T>  <4000> MB<P><P>Continue with Setup?<P>");
  EXPECT_EQ(stub::TempSpaceQuestion("C:\\x", 10, 4000, false, Mb), "");
  EXPECT_EQ(stub::TempSpaceQuestion("C:\\x", 4000, 4000, false, Mb).substr(0, 13), "Limited Free ");
  stub::LangReset();
}

TEST(TempSpace, AlternativeDriveIsTheFixedOneOfCDEWithMostSpace) {
  using D = stub::DriveSpace;
  // Only C, D and E with true in the second field compete; D wins with 30, and F is ignored even
  // with 99.
  EXPECT_EQ(stub::ChooseAlternativeDrive({{'C', true, 10}, {'D', true, 30}, {'E', true, 20}}), 'D');
  EXPECT_EQ(stub::ChooseAlternativeDrive({{'C', true, 10}, {'D', false, 30}, {'F', true, 99}}), 'C');
  EXPECT_EQ(stub::ChooseAlternativeDrive({{'c', true, 5}, {'e', true, 5}}), 'C');  // first of equals
  EXPECT_EQ(stub::ChooseAlternativeDrive({{'C', false, 5}, {'Z', true, 5}}), 0);
  EXPECT_EQ(stub::ChooseAlternativeDrive(std::vector<D>{}), 0);
  EXPECT_EQ(stub::AlternativeTempRoot('D', false), "D:\\TEMP");
  EXPECT_EQ(stub::AlternativeTempRoot('D', true), "D:\\TEMP\\TEMP");
  EXPECT_EQ(stub::AlternativeExtractionFolder("D:\\TEMP", 12345), "D:\\TEMP_12345");
}

}  // namespace
