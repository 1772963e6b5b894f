// Local calendar time as the stub's settings and variables use it: whole seconds counted
// from 30 December 1899 00:00 local time, and the texts written for people.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace stub {

struct LocalDateTime {
  int year = 1899, month = 12, day = 30;  // month 1-12
  int hour = 0, minute = 0, second = 0;
};

// The local date and time of a moment (the C library's time zone rules).
LocalDateTime LocalDateTimeOf(std::time_t moment);

// Days from 30 December 1899 to the date (negative before it).
std::int64_t DayNumber(const LocalDateTime& t);
// The day count of the local date and time multiplied by 86,400: DayNumber * 86,400 plus
// the seconds of the day.
std::int64_t SecondsSince1899(const LocalDateTime& t);
// The reverse of SecondsSince1899.
LocalDateTime FromSecondsSince1899(std::int64_t seconds);

// "JAN" ... "DEC" for months 1-12, "" otherwise.
const char* MonthAbbreviation(int month);

// "dd-MMM-yyyy" (e.g. "05-MAR-2024"): the form of the test-mode date.
std::string DayStamp(const LocalDateTime& t);
// "dd-MMM-yyyy HH:NN:SS": the readable companion of a stored time.
std::string ReadableTimeStamp(const LocalDateTime& t);

// The "<Date=c>" formats: '#' "dd/mmmm/yyyy", '0' whole days since 1 January 2000, '1'
// "dd-mm-yy", '2' "mm-dd-yy", '3' "yy-mm-dd", '4' "dd-mm-yyyy", '5' "mm-dd-yyyy",
// '6' "yyyy-mm-dd", '7' "yyyy-mm-dd hh:nn:ss". False for any other character.
bool FormatDateToken(char format, const LocalDateTime& t, std::string& text);

}  // namespace stub
