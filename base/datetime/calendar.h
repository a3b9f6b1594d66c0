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

// Calendar date of a day number, without checks; the year is cut to 16 bits.
constexpr YearMonthDay UncheckedBreakDown(std::uint32_t n) {
  const std::uint32_t a = n + 32044;
  const std::uint32_t b = (4 * a + 3) / 146097;
  const std::uint32_t c = a - (146097 * b) / 4;
  const std::uint32_t e = (4 * c + 3) / 1461;
  const std::uint32_t f = c - (1461 * e) / 4;
  const std::uint32_t g = (5 * f + 2) / 153;
  const int day = static_cast<int>(f - (153 * g + 2) / 5 + 1);
  const int month = static_cast<int>(g + 3 - 12 * (g / 10));
  const int year = static_cast<std::uint16_t>(100 * b + e - 4800 + g / 10);
  return {year, month, day};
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
