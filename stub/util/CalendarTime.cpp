/*
 * Converts between local calendar dates and whole-second counts from 30 December 1899, and formats
 * dates for logs and "<Date=c>" tokens. Day counts go through DaysFromCivil and CivilFromDays,
 * which count from 1 January 1970 in 400-year eras of 146097 days; kDay1899 moves them to the 1899
 * origin. FormatDateTime replaces a pattern's tokens for the stamps and date tokens.
 */
#include "util/CalendarTime.h"

#include "util/NumberText.h"

namespace stub {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

const char* const kMonthAbbreviations[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Days since 1 January 1970 of a proleptic Gregorian date (valid for any year).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so February with its leap day is the last month of the counted
  // year, and January and February belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(y - era * 400);
  const unsigned dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1 March 2000: era 5, yearOfEra 0, dayOfYear 0, so 5 * 146097 - 719468 = 11017 days after 1
  // January 1970.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // The era is floored for negative counts, so dayOfEra lies in 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

// The 1899 origin as days from 1970, -25569, computed during static initialisation.
const std::int64_t kDay1899 = DaysFromCivil(1899, 12, 30);

unsigned Clamp(int value, int low, int high) {
  return static_cast<unsigned>(value < low ? low : value > high ? high : value);
}

std::int64_t SecondOfDay(const LocalDateTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

struct DateFormat {
  char token;
  const char* pattern;
};

// The "<Date=c>" formats other than '0' (a day count), as FormatDateTime patterns.
const DateFormat kDateFormats[] = {
    {'#', "dd/mmmm/yyyy"}, {'1', "dd-mm-yy"},   {'2', "mm-dd-yy"},   {'3', "yy-mm-dd"},
    {'4', "dd-mm-yyyy"},   {'5', "mm-dd-yyyy"}, {'6', "yyyy-mm-dd"}, {'7', "yyyy-mm-dd hh:nn:ss"},
};

std::string Digits(int value, int width) { return PaddedDecimal(value, width, '0'); }

// The pattern's "yyyy", "yy", "mmmm", "mm", "dd", "hh", "nn" and "ss" replaced by the parts
// of t; every other character stays.
std::string FormatDateTime(const std::string& pattern, const LocalDateTime& t) {
  struct Part {
    const char* token;
    std::string value;
  };
  // The first matching token wins, so yyyy precedes yy and mmmm precedes mm; minutes use nn
  // because mm is the month.
  const Part parts[] = {
      {"yyyy", Digits(t.year, 4)},
      {"yy", Digits(t.year % 100, 2)},
      {"mmmm", t.month >= 1 && t.month <= 12 ? kMonthNames[t.month - 1] : ""},
      {"mm", Digits(t.month, 2)},
      {"dd", Digits(t.day, 2)},
      {"hh", Digits(t.hour, 2)},
      {"nn", Digits(t.minute, 2)},
      {"ss", Digits(t.second, 2)},
  };
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const Part* match = nullptr;
    for (const Part& part : parts) {
      if (pattern.compare(i, std::char_traits<char>::length(part.token), part.token) == 0) {
        match = &part;
        break;
      }
    }
    if (match == nullptr) {
      out += pattern[i++];
      continue;
    }
    out += match->value;
    i += std::char_traits<char>::length(match->token);
  }
  return out;
}

}  // namespace

LocalDateTime LocalDateTimeOf(std::time_t moment) {
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &moment);
#else
  localtime_r(&moment, &parts);
#endif
  LocalDateTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return t;
}

std::int64_t DayNumber(const LocalDateTime& t) {
  // Month and day are clamped to 1-12 and 1-31 but not checked against the month's length, so 31
  // February 2023 counts as 3 March; 1 January 2000 gives 36526.
  return DaysFromCivil(t.year, Clamp(t.month, 1, 12), Clamp(t.day, 1, 31)) - kDay1899;
}

std::int64_t SecondsSince1899(const LocalDateTime& t) { return DayNumber(t) * kSecondsPerDay + SecondOfDay(t); }

LocalDateTime FromSecondsSince1899(std::int64_t seconds) {
  // Division truncates toward zero, so a negative remainder moves to the previous day: -1 second
  // gives 29 December 1899 23:59:59.
  std::int64_t days = seconds / kSecondsPerDay, rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  LocalDateTime t;
  CivilFromDays(days + kDay1899, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

const char* MonthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonthAbbreviations[month - 1] : ""; }

std::string DayStamp(const LocalDateTime& t) {
  return Digits(t.day, 2) + "-" + MonthAbbreviation(t.month) + "-" + Digits(t.year, 4);
}

std::string ReadableTimeStamp(const LocalDateTime& t) { return DayStamp(t) + FormatDateTime(" hh:nn:ss", t); }

bool FormatDateToken(char format, const LocalDateTime& t, std::string& text) {
  if (format == '0') {
    // The whole days of (now - 1 January 2000), truncated toward zero.
    std::int64_t days = DayNumber(t) - DayNumber(LocalDateTime{2000, 1, 1, 0, 0, 0});
    // DayNumber drops the time, so a moment after midnight before 2000 is a day too far from zero:
    // noon on 31 December 1999 gives -1, raised to 0.
    if (days < 0 && SecondOfDay(t) > 0) ++days;
    text = std::to_string(days);
    return true;
  }
  for (const DateFormat& f : kDateFormats) {
    if (f.token == format) {
      text = FormatDateTime(f.pattern, t);
      return true;
    }
  }
  return false;
}

}  // namespace stub
