/*
 * Keeps birth dates real by working out each month's length from its year. Both repaired() and
 * step() settle the year and month before they limit the day, because the month's length depends
 * on them.
 */
#include "src/core/dates.h"

#include <algorithm>
#include <chrono>

namespace vellmira::dates {

int last_year() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

// By these rules 2000 is a leap year and 2100 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

Date repaired(int day, int month, int year) {
  Date d;
  d.year = year <= 0 ? kBlankYear : std::clamp(year, kFirstYear, last_year());
  d.month = month >= 1 && month <= 12 ? month : 1;
  // Needs the repaired month and year: a stored 31, 2, 0 becomes 29 February 1980, as 1980 is a
  // leap year.
  d.day = std::clamp(day, 1, days_in_month(d.month, d.year));
  return d;
}

bool step(Date& date, Part part, int dir) {
  // A dir of 0 counts as a step down.
  const int up = dir > 0 ? 1 : -1;
  switch (part) {
    case Part::day: {
      const int last = days_in_month(date.month, date.year);
      date.day = up > 0 ? (date.day >= last ? 1 : date.day + 1) : (date.day <= 1 ? last : date.day - 1);
      return true;
    }
    case Part::month:
      date.month = up > 0 ? (date.month >= 12 ? 1 : date.month + 1)
                          : (date.month <= 1 ? 12 : date.month - 1);
      break;
    case Part::year:
      if (up > 0 ? date.year >= last_year() : date.year <= kFirstYear) return false;
      date.year += up;
      break;
  }
  // Reached by month and year steps only: 31 March up gives 30 April, and 29 February 2024 a year
  // up gives 28 February 2025.
  date.day = std::min(date.day, days_in_month(date.month, date.year));
  return true;
}

}  // namespace vellmira::dates
