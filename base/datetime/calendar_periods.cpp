#include "base/datetime/calendar_periods.h"

#include "base/datetime/calendar.h"

namespace vuri {
namespace period {
namespace detail {

namespace {

// The checked construction from parts, with the year checked as computed so
// that a failure names the real year.
Date BuildDate(std::int64_t year, int month, int day) {
  vuri::detail::CheckDateYear(year);
  return Date(static_cast<int>(year), month, day);
}

}  // namespace

Date AddDays(const Date& date, std::int64_t days) {
  if (date.IsSpecial()) return date;
  const vuri::detail::YearMonthDay ymd = vuri::detail::BreakDown(date.DayNumber());
  const std::int64_t n =
      static_cast<std::int64_t>(vuri::detail::DayNumberOf(ymd.year, ymd.month, ymd.day)) + days;
  const vuri::detail::CivilDate r = vuri::detail::CivilFromDayNumber(n);
  return BuildDate(r.year, r.month, r.day);
}

Date AddMonths(const Date& date, std::int64_t months) {
  if (date.IsSpecial()) return date;
  const vuri::detail::YearMonthDay ymd = vuri::detail::BreakDown(date.DayNumber());
  const std::int64_t s = ymd.month + months;
  std::int64_t year = ymd.year;
  std::int64_t month;
  if (s > 12) {
    year += (s - 1) / 12;
    month = (s - 1) % 12 + 1;
  } else if (s < 1) {
    year += s / 12 - 1;
    month = s % 12 + 12;
  } else {
    month = s;
  }
  vuri::detail::CheckDateYear(year);
  const int length = vuri::detail::DaysInMonth(static_cast<int>(year), static_cast<int>(month));
  return BuildDate(year, static_cast<int>(month), ymd.day > length ? length : ymd.day);
}

std::pair<Date, Date> PeriodBounds(const Date& date, int n, int months_per_period) {
  if (date.IsSpecial()) return {date, date};
  Date start = AddMonths(date, static_cast<std::int64_t>(n) * months_per_period);
  start.SetDay(1);
  if (months_per_period == 3) start.SetMonth(start.Month() - (start.Month() - 1) % 3);
  if (months_per_period == 12) start.SetMonth(1);
  const Date end = AddDays(AddMonths(start, months_per_period), -1);
  return {start, end};
}

}  // namespace detail
}  // namespace period
}  // namespace vuri
