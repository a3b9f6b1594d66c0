#include "base/datetime/date.h"

#include <ctime>
#include <stdexcept>

#include "base/datetime/boost_bridge.h"

namespace vuri {

const std::uint32_t DATE_POS_INFINITY = kDatePosInfinity;
const std::uint32_t DATE_NEG_INFINITY = kDateNegInfinity;
const std::uint32_t DATE_NOT_A_DATE = kDateNotADate;
const std::uint32_t DATE_MIN_POSSIBLE = 2232400;
const std::uint32_t DATE_MAX_POSSIBLE = 5373484;
const std::wstring STR_NOT_A_DATE = L"not-a-datetime";
std::size_t STRLEN_NOT_A_DATE = STR_NOT_A_DATE.size();

Date::Date(int year, int month, int day)
    : day_number_(detail::MakeDate(year, month >= 1 && month <= 12 ? month : -1, day)) {}

Date::Date(int year, vuri::MonthName month, int day)
    : day_number_(detail::MakeDate(year, month.int_value(), day)) {}

boost::gregorian::date Date::to_boost_date() const {
  return detail::BoostDateFromDayNumber(day_number_);
}

Date Date::Current() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw std::runtime_error("could not convert calendar time to local time");
  }
  Date d;
  d.day_number_ = detail::DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return d;
}

Date Date::Now() { return Current(); }

vuri::DayOfWeek Date::DayOfWeek() const {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  return vuri::DayOfWeek(detail::DayOfWeekOf(ymd.year, ymd.month, ymd.day));
}

std::uint32_t Date::JulianDay() const {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  return detail::DayNumberOf(ymd.year, ymd.month, ymd.day);
}

Date Date::EndOfMonth() const {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  Date d;
  d.day_number_ =
      detail::MakeDate(ymd.year, ymd.month, detail::DaysInMonth(ymd.year, ymd.month));
  return d;
}

void Date::SetYear(int year) {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  day_number_ = detail::MakeDate(year, ymd.month, ymd.day);
}

void Date::SetMonth(int month) {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  day_number_ = detail::MakeDate(ymd.year, month, ymd.day);
}

void Date::SetDay(int day) {
  const detail::YearMonthDay ymd = detail::BreakDown(day_number_);
  day_number_ = detail::MakeDate(ymd.year, ymd.month, day);
}

std::wstring Date::ToString() const {
  wchar_t buffer[16];
  return std::wstring(buffer, detail::WriteDefaultDate(day_number_, buffer));
}

namespace detail {

Date DateFromDayNumber(std::uint32_t day_number) {
  return Date(BoostDateFromDayNumber(day_number));
}

}  // namespace detail
}  // namespace vuri
