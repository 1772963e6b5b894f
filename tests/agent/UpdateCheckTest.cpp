/*
 * Checks the update decision. DecideUpdateCheck returns the code of the step that stopped it: 0
 * fetch, 1 original version, 2 handled stamp, 3 version order, 4 valid-for list and 5 size, or 6
 * when all pass. The size comes from a callback that is asked last. The file also checks the code
 * texts, the size tolerance and ShotTimeStatusOf's schedule status.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "update/UpdateCheck.h"

namespace {

using stub::UpdateCheckInputs;

constexpr std::int64_t kNow = 3'900'000'000;  // some day in 2023, as settings seconds
// The extremes check that a time plus an interval beyond the range counts as never reached rather
// than wrapping round to a passing time.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Installed 4, offered 5, a stamp not handled yet, no re-ask time, any installed version.
UpdateCheckInputs Acceptable() {
  UpdateCheckInputs in;
  in.fetched = true;
  in.versionOriginal = 4;
  in.versionNew = 5;
  in.originalStamp = 1;
  in.newStamp = 2;
  in.now = kNow;
  return in;
}

TEST(GetOkToPerformAU, EachStepStopsTheCheckWithItsCode) {
  const struct {
    const char* name;
    std::function<void(UpdateCheckInputs&)> change;
    bool sizeOk;
    int code;
  } cases[] = {
      {"acceptable", [](UpdateCheckInputs&) {}, true, 6},
      {"not fetched", [](UpdateCheckInputs& in) { in.fetched = false; }, true, 0},
      {"no original version", [](UpdateCheckInputs& in) { in.versionOriginal = 0; }, true, 1},
      {"negative original version", [](UpdateCheckInputs& in) { in.versionOriginal = -3; }, true, 1},
      {"stamp handled", [](UpdateCheckInputs& in) { in.newStamp = in.originalStamp; }, true, 2},
      {"stamp handled, user asked",
       [](UpdateCheckInputs& in) {
         in.newStamp = in.originalStamp;
         in.interactive = true;
       },
       true, 6},
      {"stamp handled, re-ask time exactly now",
       [](UpdateCheckInputs& in) {
         // Re-asking needs now to lie strictly beyond last plus interval: kNow - 100 + 100 equals
         // kNow and still stops with 2, while kNow - 101 passes.
         in.newStamp = in.originalStamp;
         in.reAskInterval = 100;
         in.reAskLast = kNow - 100;
       },
       true, 2},
      {"stamp handled, re-ask time passed",
       [](UpdateCheckInputs& in) {
         in.newStamp = in.originalStamp;
         in.reAskInterval = 100;
         in.reAskLast = kNow - 101;
       },
       true, 6},
      {"stamp handled, re-ask interval 0 never comes",
       [](UpdateCheckInputs& in) {
         // With interval 0 a handled stamp is never re-asked, even when the last time lies in the
         // far past.
         in.newStamp = in.originalStamp;
         in.reAskLast = kMin;
       },
       true, 2},
      {"stamp handled, re-ask sum beyond the range",
       [](UpdateCheckInputs& in) {
         in.newStamp = in.originalStamp;
         // kNow + kMax overflows, and the check treats it as not yet due instead of as a past
         // time.
         in.reAskInterval = kMax;
         in.reAskLast = kNow;
       },
       true, 2},
      {"same version", [](UpdateCheckInputs& in) { in.versionNew = 4; }, true, 3},
      {"older version", [](UpdateCheckInputs& in) { in.versionNew = 3; }, true, 3},
      {"valid for 3,4,5", [](UpdateCheckInputs& in) { in.validVersions = "3,4,5"; }, true, 6},
      {"valid for 3,4,5, installed 45",
       [](UpdateCheckInputs& in) {
         // The valid list is matched by whole entries, so installed 45 is not found in "3,4,5",
         // and installed 4 is not found in "45".
         in.validVersions = "3,4,5";
         in.versionOriginal = 45;
         in.versionNew = 46;
       },
       true, 4},
      {"valid for 45 only, installed 4", [](UpdateCheckInputs& in) { in.validVersions = "45"; }, true, 4},
      {"size off", [](UpdateCheckInputs&) {}, false, 5},
  };
  for (const auto& c : cases) {
    // Each case starts from inputs that pass every step and changes one thing, so the returned
    // code shows which step stopped it.
    UpdateCheckInputs in = Acceptable();
    c.change(in);
    int sizeAsked = 0;
    const int code = stub::DecideUpdateCheck(in, [&] {
      ++sizeAsked;
      return c.sizeOk;
    });
    EXPECT_EQ(code, c.code) << c.name;
    // The size is asked for (a web request) only when every other step passed.
    EXPECT_EQ(sizeAsked, code >= 5 ? 1 : 0) << c.name;
  }
}

// Codes 0 to 6 index the texts in order; any other code, such as 7 or -1, gives an empty string.
TEST(GetOkToPerformAU, CodeTexts) {
  const char* texts[] = {"Error downloading .INFO file",
                         "Error reading .ORIGINAL file",
                         "Too early for retesting",
                         "New version is not higher then old version",
                         "\"Valid for version\" mismatch",
                         "Download file size error",
                         "OK"};
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(stub::UpdateCheckText(code), texts[code]) << code;
  EXPECT_EQ(stub::UpdateCheckText(7), "");
  EXPECT_EQ(stub::UpdateCheckText(-1), "");
}

// A size matches when the difference is under 100 either way: 99 passes and 100 fails. The extreme
// pairs show the difference is taken without overflow, so kMin against 0 does not match.
TEST(GetOkToPerformAU, SizeToleranceIsBelowOneHundredBytesEitherWay) {
  const struct {
    std::int64_t expected, actual;
    bool matches;
  } cases[] = {
      {1'000'000, 1'000'000, true},
      {1'000'000, 1'000'099, true},
      {1'000'000, 1'000'100, false},
      {1'000'000, 999'901, true},
      {1'000'000, 999'900, false},
      {0, 99, true},
      {kMin, 0, false},
      {kMax, -1, false},
      {kMax, kMax, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stub::SizeMatches(c.expected, c.actual), c.matches) << c.expected << " vs " << c.actual;
}

// Status 0 means no check, 1 a check due now, and 2 the check of interval 0. Check-now gives 1
// even when disarmed, with interval -1 or with interval 0. Test mode replaces the interval with 5
// seconds but keeps the meaning of 0 and -1.
TEST(ShotTimeStatus, IntervalsCheckNowAndTestMode) {
  const struct {
    const char* name;
    bool armed, checkNow, testMode;
    std::int64_t interval, last;
    int status;
  } cases[] = {
      {"disarmed", false, false, false, 60, 0, 0},
      {"interval 0: once per run", true, false, false, 0, 0, 2},
      {"interval 0, checked a moment ago", true, false, false, 0, kNow, 2},
      {"interval -1: never by schedule", true, false, false, -1, 0, 0},
      {"interval -1, check now", true, true, false, -1, 0, 1},
      {"interval 0, check now", true, true, false, 0, 0, 1},
      {"disarmed, check now", false, true, false, 60, kNow, 1},
      {"interval 60 just come", true, false, false, 60, kNow - 60, 1},
      {"interval 60 not yet", true, false, false, 60, kNow - 59, 0},
      {"test mode: 5 seconds", true, false, true, 3600, kNow - 5, 1},
      {"test mode: 4 seconds", true, false, true, 3600, kNow - 4, 0},
      {"test mode, interval 0", true, false, true, 0, kNow - 5, 2},
      {"test mode, interval -1", true, false, true, -1, 0, 0},
      {"interval beyond the range", true, false, false, kMax, kNow, 0},
      {"far past", true, false, false, 60, kMin, 1},
  };
  for (const auto& c : cases) {
    stub::ShotTimeInputs in;
    in.armed = c.armed;
    in.checkNow = c.checkNow;
    in.testMode = c.testMode;
    // Unlike the re-ask time, the probe is due when the interval has just come: kNow - 60 + 60 =
    // kNow gives 1. A last time of kMin stays in the far past and also gives 1.
    in.probeInterval = c.interval;
    in.probeLast = c.last;
    in.now = kNow;
    EXPECT_EQ(stub::ShotTimeStatusOf(in), c.status) << c.name;
  }
}

}  // namespace
