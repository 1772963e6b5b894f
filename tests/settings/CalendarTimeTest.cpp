/*
 * Checks the conversion between local calendar times and a signed count of seconds from midnight
 * of a fixed day in 1899, in both directions. It also checks the readable text forms and the jumps
 * of the local clock at daylight-saving changes. TimeZone sets TZ for its own lifetime and then
 * restores the previous value. The daylight-saving test therefore sees one fixed POSIX rule,
 * whatever zone the machine uses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "util/CalendarTime.h"

namespace {

using stub::LocalDateTime;

// Runs the body with the process's time zone set to tz (POSIX rules need no tz data).
class TimeZone {
 public:
  // getenv's result may not survive a later setenv, so the old value is copied into old_ first.
  // tzset makes the C library reread TZ.
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // An absent TZ is restored by unsetting it, not by setting it empty, since the two are not the
  // same setting.
  ~TimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(SettingsTime, SecondsCountFrom30December1899LocalTime) {
  const struct {
    LocalDateTime t;
    std::int64_t seconds;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0},
      {{1899, 12, 31, 0, 0, 1}, 86401},
      {{1899, 12, 29, 23, 59, 59}, -1},
      {{1900, 3, 1, 0, 0, 0}, 61 * 86400LL},  // 1900 is no leap year
      {{2000, 1, 1, 0, 0, 0}, 36526 * 86400LL},
      {{2024, 3, 5, 7, 8, 9}, 45356 * 86400LL + 7 * 3600 + 8 * 60 + 9},
      {{2038, 1, 19, 3, 14, 8}, 50424 * 86400LL + 3 * 3600 + 14 * 60 + 8},
  };
  // Each case must also survive the reverse conversion, compared through the readable form.
  // Worked: the first of March 1900 is 2 + 31 + 28 = 61 days after the epoch day.
  for (const auto& c : cases) {
    EXPECT_EQ(stub::SecondsSince1899(c.t), c.seconds) << c.t.year << "-" << c.t.month << "-" << c.t.day;
    const LocalDateTime back = stub::FromSecondsSince1899(c.seconds);
    EXPECT_EQ(stub::ReadableTimeStamp(back), stub::ReadableTimeStamp(c.t));
  }
}

TEST(SettingsTime, AnyStoredNumberConvertsWithoutOverflow) {
  // Stored times come from files and control messages: every 64-bit value must convert.
  for (std::int64_t seconds : {INT64_MIN, INT64_MIN + 1, std::int64_t{-1}, INT64_MAX}) {
    // Even the extreme 64-bit values must produce calendar fields inside their normal ranges and a
    // non-empty text.
    const LocalDateTime t = stub::FromSecondsSince1899(seconds);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.second >= 0 && t.second < 60)
        << seconds;
    EXPECT_FALSE(stub::ReadableTimeStamp(t).empty());
  }
  EXPECT_EQ(stub::ReadableTimeStamp(stub::FromSecondsSince1899(-1)), "29-DEC-1899 23:59:59");
}

TEST(SettingsTime, LocalClockJumpsAcrossDaylightSaving) {
  TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  // 31 March 2024, 01:00 UTC: clocks go from 02:00 to 03:00. One real second, 3601 settings seconds.
  const std::time_t beforeSpring = 1711846799;
  EXPECT_EQ(stub::ReadableTimeStamp(stub::LocalDateTimeOf(beforeSpring)), "31-MAR-2024 01:59:59");
  EXPECT_EQ(stub::SecondsSince1899(stub::LocalDateTimeOf(beforeSpring + 1)) -
                stub::SecondsSince1899(stub::LocalDateTimeOf(beforeSpring)),
            3601);
  // 27 October 2024, 01:00 UTC: clocks go back from 03:00 to 02:00.
  const std::time_t beforeAutumn = 1729990799;
  EXPECT_EQ(stub::ReadableTimeStamp(stub::LocalDateTimeOf(beforeAutumn)), "27-OCT-2024 02:59:59");
  // When the clock goes back an hour, one real second becomes 1 - 3600 = -3599 local seconds.
  EXPECT_EQ(stub::SecondsSince1899(stub::LocalDateTimeOf(beforeAutumn + 1)) -
                stub::SecondsSince1899(stub::LocalDateTimeOf(beforeAutumn)),
            -3599);
  // An ordinary day in between: local and real seconds agree.
  EXPECT_EQ(stub::SecondsSince1899(stub::LocalDateTimeOf(1720000000 + 3600)) -
                stub::SecondsSince1899(stub::LocalDateTimeOf(1720000000)),
            3600);
}

TEST(SettingsTime, ReadableFormsForPeople) {
  const LocalDateTime t{2024, 3, 5, 7, 8, 9};
  EXPECT_EQ(stub::ReadableTimeStamp(t), "05-MAR-2024 07:08:09");
  EXPECT_EQ(stub::DayStamp(t), "05-MAR-2024");
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 1; m <= 12; ++m) EXPECT_STREQ(stub::MonthAbbreviation(m), months[m - 1]);
  // Month numbers outside 1 to 12 give an empty string.
  EXPECT_STREQ(stub::MonthAbbreviation(13), "");
  EXPECT_EQ(stub::DayStamp(LocalDateTime{2024, 12, 31, 23, 59, 59}), "31-DEC-2024");
}

}  // namespace
