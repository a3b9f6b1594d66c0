#pragma once

// A calendar date: a Julian day number of the proleptic Gregorian calendar
// from 1400-01-01 to 9999-12-31 (arithmetic may reach the year 10000), or plus
// infinity, minus infinity or not-a-date.

#include <cstdint>
#include <string>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "base/datetime/calendar.h"
#include "base/datetime/day_of_week.h"
#include "base/datetime/month_name.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {

class DateDelta;
struct DateDefaults;

// Exported day numbers of the special and the extreme dates.
VURI_EXPORT extern const std::uint32_t DATE_POS_INFINITY;
VURI_EXPORT extern const std::uint32_t DATE_NEG_INFINITY;
VURI_EXPORT extern const std::uint32_t DATE_NOT_A_DATE;
VURI_EXPORT extern const std::uint32_t DATE_MIN_POSSIBLE;
VURI_EXPORT extern const std::uint32_t DATE_MAX_POSSIBLE;
VURI_EXPORT extern const std::wstring STR_NOT_A_DATE;
VURI_EXPORT extern std::size_t STRLEN_NOT_A_DATE;

class VURI_EXPORT Date {
 public:
  // Not-a-date.
  Date() = default;
  // Checked: the years DATE_MIN_YEAR..DATE_MAX_YEAR and a valid calendar
  // date; a month outside 1..12 is refused as a limits failure.
  Date(int year, int month, int day);
  Date(int year, vuri::MonthName month, int day);
  Date(const boost::gregorian::date& date) : day_number_(date.day_number()) {}
  // Read from text by ParseDate: the default forms, or by a format with
  // defaults for the fields it lacks. Fails with DateTimeWarning.
  Date(const std::wstring& text);
  Date(const wchar_t* text);
  Date(StringView text);
  Date(const std::wstring& text, const std::wstring& format, DateDefaults defaults);
  Date(StringView text, StringView format, DateDefaults defaults);
  Date(const wchar_t* text, const wchar_t* format, DateDefaults defaults);
  // Assign the value read from text; unchanged on failure.
  void FromString(StringView text);
  void FromString(const std::wstring& text);
  void FromString(StringView text, StringView format, DateDefaults defaults);
  void FromString(const std::wstring& text, const std::wstring& format, DateDefaults defaults);

  boost::gregorian::date to_boost_date() const;
  operator boost::gregorian::date() const { return to_boost_date(); }

  // Today in the operating system's local time zone.
  static Date Current();
  static Date Now();

  bool IsNotValid() const { return day_number_ == kDateNotADate; }
  bool IsValid() const { return day_number_ != kDateNotADate; }
  bool IsPosInfinity() const { return day_number_ == kDatePosInfinity; }
  bool IsNegInfinity() const { return day_number_ == kDateNegInfinity; }
  bool IsSpecial() const {
    return IsNotValid() || IsPosInfinity() || IsNegInfinity();
  }

  // Calendar parts; special values fail with BadYear.
  int Year() const { return detail::BreakDown(day_number_).year; }
  int Month() const { return detail::BreakDown(day_number_).month; }
  int Day() const { return detail::BreakDown(day_number_).day; }
  vuri::MonthName MonthName() const { return vuri::MonthName(Month()); }
  vuri::DayOfWeek DayOfWeek() const;
  std::uint32_t JulianDay() const;
  std::uint32_t DayNumber() const { return day_number_; }
  // The last day of this date's month.
  Date EndOfMonth() const;

  // Replace one part and rebuild through the checked construction; the date is
  // unchanged on failure.
  void SetYear(int year);
  void SetMonth(int month);
  void SetMonth(vuri::MonthName month) { SetMonth(month.int_value()); }
  void SetDay(int day);

  // Arithmetic with calendar deltas (years and months keep a month's last
  // day on the last day). Fails with DateTimeWarning; unchanged on failure.
  Date& operator+=(const DateDelta& delta);
  Date& operator-=(const DateDelta& delta);
  Date operator+(const DateDelta& delta) const;
  Date operator-(const DateDelta& delta) const;
  Date& AddDays(int days);
  Date& AddMonths(int months);
  Date& AddYears(int years);
  DateDelta operator-(const Date& other) const;

  bool operator==(const Date& o) const { return day_number_ == o.day_number_; }
  bool operator!=(const Date& o) const { return day_number_ != o.day_number_; }
  bool operator<(const Date& o) const { return day_number_ < o.day_number_; }
  bool operator<=(const Date& o) const { return day_number_ <= o.day_number_; }
  bool operator>(const Date& o) const { return day_number_ > o.day_number_; }
  bool operator>=(const Date& o) const { return day_number_ >= o.day_number_; }

  // "2024-02-09"; "not-a-datetime", "infinity", "-infinity" for the specials.
  std::wstring ToString() const;
  // The default text appended through an allocator; returns its view.
  StringView ToString(const Allocator<wchar_t>& a) const;
  BinaryStringView ToString(const Allocator<char>& a) const;
  // The date at midnight formatted as DateTime::ToString(format) does.
  std::wstring ToString(const std::wstring& format) const;

 private:
  std::uint32_t day_number_ = kDateNotADate;
};

namespace detail {

// Writes the default text of a day number (at most 14 characters) and
// returns its length.
template <typename CharT>
std::size_t WriteDefaultDate(std::uint32_t day_number, CharT* out) {
  const auto copy = [out](const char* text) {
    std::size_t n = 0;
    for (; text[n]; ++n) out[n] = static_cast<CharT>(text[n]);
    return n;
  };
  if (day_number == kDateNotADate) return copy("not-a-datetime");
  if (day_number == kDatePosInfinity) return copy("infinity");
  if (day_number == kDateNegInfinity) return copy("-infinity");
  const YearMonthDay ymd = BreakDown(day_number);
  std::size_t n = 0;
  if (ymd.year >= 10000) out[n++] = static_cast<CharT>('0' + ymd.year / 10000 % 10);
  out[n++] = static_cast<CharT>('0' + ymd.year / 1000 % 10);
  out[n++] = static_cast<CharT>('0' + ymd.year / 100 % 10);
  out[n++] = static_cast<CharT>('0' + ymd.year / 10 % 10);
  out[n++] = static_cast<CharT>('0' + ymd.year % 10);
  out[n++] = static_cast<CharT>('-');
  out[n++] = static_cast<CharT>('0' + ymd.month / 10);
  out[n++] = static_cast<CharT>('0' + ymd.month % 10);
  out[n++] = static_cast<CharT>('-');
  out[n++] = static_cast<CharT>('0' + ymd.day / 10);
  out[n++] = static_cast<CharT>('0' + ymd.day % 10);
  return n;
}

// A date from a stored day number, special values included.
VURI_EXPORT Date DateFromDayNumber(std::uint32_t day_number);

}  // namespace detail
}  // namespace vuri
