#pragma once
// Birth dates: the calendar rules that the profile card, the date picker and the stored
// data share. A stored date may be partly unset (0) or impossible (31 February, year 0, a
// year to come); every reader shows it as the one real date repaired() gives, and it is
// stored again only when the user changes it.
namespace vellmira::dates {

inline constexpr int kFirstYear = 1920;
inline constexpr int kBlankYear = 1980;  // the year of a date never set

// The current year (UTC), the last year a birth date can have.
int last_year();
bool is_leap_year(int year);
// 28..31 for months 1..12; 0 for any other month.
int days_in_month(int month, int year);

struct Date {
  int day = 1;
  int month = 1;
  int year = kBlankYear;
  bool operator==(const Date&) const = default;
};

// The real date that a stored day, month and year stand for: a year never set (0 or below)
// is 1980 and any other year is brought into 1920..last_year(); a month outside 1..12 is
// January; a day below 1 is the 1st and a day past the month's end is its last day.
Date repaired(int day, int month, int year);

enum class Part { day, month, year };
// One step of `part` up (dir > 0) or down, from a real date. The day wraps within the
// month's length, the month wraps within 1..12, the year moves within 1920..last_year() and
// does not wrap (false, nothing changed, at a bound). A day that the new month or year does
// not have becomes that month's last day.
bool step(Date& date, Part part, int dir);

}  // namespace vellmira::dates
