#pragma once

// The calendar kernels shared by the date and time types: the proleptic
// Gregorian calendar on Julian day numbers, the checked construction of a
// date, shifts by years, months and days, the approximate lengths of deltas
// and the construction of a time of day from its parts. All are pure functions
// of their arguments and of the two year bounds.

#include <cstdint>
#include <stdexcept>

#include "base/datetime/ticks.h"
#include "base/export.h"

namespace vuri {

// Day numbers of the special dates and the range of dates built from parts.
constexpr std::uint32_t kDatePosInfinity = 0xFFFFFFFFu;
constexpr std::uint32_t kDateNegInfinity = 0u;
constexpr std::uint32_t kDateNotADate = 0xFFFFFFFEu;

// Year bounds of dates built from parts (1400 and 9999).
VURI_EXPORT extern int DATE_MIN_YEAR;
VURI_EXPORT extern int DATE_MAX_YEAR;

// The calendar's range errors, raised when a day number or a part leaves the
// years 1400..10000, the months 1..12 or the days of the month.
class VURI_EXPORT BadYear : public std::out_of_range {
 public:
  BadYear();
  ~BadYear() override;
};
class VURI_EXPORT BadMonth : public std::out_of_range {
 public:
  BadMonth();
  ~BadMonth() override;
};
class VURI_EXPORT BadDayOfMonth : public std::out_of_range {
 public:
  BadDayOfMonth();                             // day outside 1..31
  explicit BadDayOfMonth(const char* message);  // day beyond its month
  ~BadDayOfMonth() override;
};

namespace detail {

struct YearMonthDay {
  int year;
  int month;
  int day;
};

constexpr bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInMonth(int year, int month) {
  switch (month) {
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

// Julian day number of a calendar date, without checks.
constexpr std::uint32_t DayNumberOf(int year, int month, int day) {
  const std::uint32_t a = static_cast<std::uint32_t>(14 - month) / 12;
  const std::uint32_t y = static_cast<std::uint32_t>(year) + 4800 - a;
  const std::uint32_t m = static_cast<std::uint32_t>(month) + 12 * a - 3;
  return static_cast<std::uint32_t>(day) + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 +
         y / 400 - 32045;
}

// Calendar date of a signed day count in the proleptic Gregorian calendar,
// without checks; the year is never narrowed, so a count far outside the
// calendar's range gives a year far outside it too.
struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};
constexpr CivilDate CivilFromDayNumber(std::int64_t n) {
  // Days counted from 0000-03-01, in eras of 400 years.
  const std::int64_t z = n - 1721120;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Calendar date of a day number, without checks. Every 32-bit day number
// breaks down to a year that an int holds, so nothing is cut.
constexpr YearMonthDay UncheckedBreakDown(std::uint32_t n) {
  const CivilDate civil = CivilFromDayNumber(n);
  return {static_cast<int>(civil.year), civil.month, civil.day};
}

// Weekday of a calendar date, 0 for Sunday to 6 for Saturday.
constexpr int DayOfWeekOf(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const int y = year - a;
  const int m = month + 12 * a - 2;
  return (day + y + y / 4 - y / 100 + y / 400 + (31 * m) / 12) % 7;
}

// The calendar's range checks of a year (1400..10000), a month and a day.
VURI_EXPORT void CheckCalendarDate(int year, int month, int day);

// The year check of dates built from parts (DATE_MIN_YEAR..DATE_MAX_YEAR), on
// the year as computed, before anything narrows it. Fails with the
// DateTimeWarning 32001 that names that year.
VURI_EXPORT void CheckDateYear(std::int64_t year);

// Calendar date of a day number with the range checks; special day numbers
// fail with BadYear.
VURI_EXPORT YearMonthDay BreakDown(std::uint32_t day_number);

// Checked day number of a date built from parts (years DATE_MIN_YEAR ..
// DATE_MAX_YEAR). Fails with DateTimeWarning.
VURI_EXPORT std::uint32_t MakeDate(int year, int month, int day);

// Moves a day number by years, months (last day of a month stays the last day)
// and then days; the result may lie in the years 1400..10000. Fails with the
// DateTimeWarning "Значение даты выходит за границы допустимых значений".
VURI_EXPORT std::uint32_t ShiftDate(std::uint32_t day_number, std::int64_t days,
                                    std::int32_t months, std::int32_t years);
VURI_EXPORT std::uint32_t ShiftDateBackward(std::uint32_t day_number, std::int64_t days,
                                            std::int32_t months, std::int32_t years);

// Moves a date-time count by a calendar part and then a time part.
VURI_EXPORT std::int64_t ShiftDateTime(std::int64_t date_time, std::int64_t time,
                                       std::int64_t days, std::int32_t months,
                                       std::int32_t years);
VURI_EXPORT std::int64_t ShiftDateTimeBackward(std::int64_t date_time, std::int64_t time,
                                               std::int64_t days, std::int32_t months,
                                               std::int32_t years);

// days + 30 months + 365 years; a special day count is returned unchanged.
constexpr std::int64_t ApproxDays(std::int64_t days, std::int32_t months, std::int32_t years) {
  if (ticks::IsSpecial(days)) return days;
  return ticks::WrapAdd(ticks::WrapAdd(days, ticks::WrapMul32(30, months)),
                        ticks::WrapMul32(365, years));
}

// The approximate length of a date delta and a time part in microseconds.
constexpr std::int64_t ApproxMicroseconds(std::int64_t days, std::int32_t months,
                                          std::int32_t years, std::int64_t time) {
  if (ticks::IsSpecial(time)) return time;
  const std::int32_t hours = ticks::Low32(ticks::WrapMul(ApproxDays(days, months, years), 24));
  return ticks::WrapAdd(ticks::WrapMul(hours, ticks::kMicrosecondsPerHour), time);
}

// Microseconds of a time of day with the hour check (0..23); minutes, seconds
// and the fraction are unchecked and carry; a negative part makes the whole
// value negative. Fails with the hour error (code 32001, warning mark).
VURI_EXPORT std::int64_t MakeTimeOfDayMilliseconds(int hours, int minutes, int seconds,
                                                   int milliseconds);
VURI_EXPORT std::int64_t MakeTimeOfDayMicroseconds(int hours, int minutes, int seconds,
                                                   int microseconds);
VURI_EXPORT std::int64_t MakeTimeOfDayNanoseconds(int hours, int minutes, int seconds,
                                                  int nanoseconds);

// The sign rule of the above without the hour check.
constexpr std::int64_t CombineClockParts(int hours, int minutes, int seconds) {
  const bool negative = hours < 0 || minutes < 0 || seconds < 0;
  const std::int64_t h = hours < 0 ? -static_cast<std::int64_t>(hours) : hours;
  const std::int64_t m = minutes < 0 ? -static_cast<std::int64_t>(minutes) : minutes;
  const std::int64_t s = seconds < 0 ? -static_cast<std::int64_t>(seconds) : seconds;
  const std::int64_t total = (h * 3600 + m * 60 + s) * ticks::kMicrosecondsPerSecond;
  return negative ? -total : total;
}

// Parts of a microsecond count below one second, with the count's sign.
constexpr std::int32_t SubsecondMilliseconds(std::int64_t c) {
  return static_cast<std::int32_t>((c % 1000000) / 1000);
}
constexpr std::int32_t SubsecondMicroseconds(std::int64_t c) {
  return static_cast<std::int32_t>(c % 1000000);
}
constexpr std::int32_t SubsecondNanoseconds(std::int64_t c) {
  return static_cast<std::int32_t>((c % 1000000) * 1000);
}

}  // namespace detail
}  // namespace vuri
