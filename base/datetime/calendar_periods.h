#pragma once

// Calendar steps of one unit (days, months, quarters, years) added to a Date
// with a clamping month rule (a day beyond the target month's length is
// lowered to it; month ends are not kept), and the bounds of the month,
// quarter or year a number of periods away. Special dates stay as they are;
// every result is built through the checked construction of a Date.

#include <cstdint>
#include <utility>

#include "base/datetime/date.h"
#include "base/export.h"

namespace vuri {
namespace period {

struct DaysTag {};
struct MonthsTag {};
struct QuartersTag {};
struct YearsTag {};

template <typename Tag>
struct DateDelta {
  std::int32_t count;
};

namespace detail {

VURI_EXPORT Date AddDays(const Date& date, std::int64_t days);
VURI_EXPORT Date AddMonths(const Date& date, std::int64_t months);
// The first and the last day of the period of `months_per_period` months
// that lies n periods from the date.
VURI_EXPORT std::pair<Date, Date> PeriodBounds(const Date& date, int n, int months_per_period);

template <typename Tag>
Date Add(const Date& date, std::int64_t count) {
  if constexpr (std::is_same<Tag, DaysTag>::value) {
    return AddDays(date, count);
  } else if constexpr (std::is_same<Tag, MonthsTag>::value) {
    return AddMonths(date, count);
  } else if constexpr (std::is_same<Tag, QuartersTag>::value) {
    return AddMonths(date, 3 * count);
  } else {
    return AddMonths(date, 12 * count);
  }
}

template <typename Tag>
constexpr int MonthsPerPeriod() {
  return std::is_same<Tag, MonthsTag>::value ? 1 : std::is_same<Tag, QuartersTag>::value ? 3 : 12;
}

}  // namespace detail

// The first and the last day of the month, quarter or year n periods from the
// date; a special date is returned twice.
template <typename Delta>
std::pair<Date, Date> GetDatePeriod(const Date& date, int n);

template <>
inline std::pair<Date, Date> GetDatePeriod<DateDelta<MonthsTag>>(const Date& date, int n) {
  return detail::PeriodBounds(date, n, 1);
}
template <>
inline std::pair<Date, Date> GetDatePeriod<DateDelta<QuartersTag>>(const Date& date, int n) {
  return detail::PeriodBounds(date, n, 3);
}
template <>
inline std::pair<Date, Date> GetDatePeriod<DateDelta<YearsTag>>(const Date& date, int n) {
  return detail::PeriodBounds(date, n, 12);
}

}  // namespace period

template <typename Tag>
Date& operator+=(Date& date, period::DateDelta<Tag> delta) {
  date = period::detail::Add<Tag>(date, delta.count);
  return date;
}
template <typename Tag>
Date& operator-=(Date& date, period::DateDelta<Tag> delta) {
  date = period::detail::Add<Tag>(date, -static_cast<std::int64_t>(delta.count));
  return date;
}
template <typename Tag>
Date operator+(const Date& date, period::DateDelta<Tag> delta) {
  return period::detail::Add<Tag>(date, delta.count);
}
template <typename Tag>
Date operator-(const Date& date, period::DateDelta<Tag> delta) {
  return period::detail::Add<Tag>(date, -static_cast<std::int64_t>(delta.count));
}

}  // namespace vuri
