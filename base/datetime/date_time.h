#pragma once

// A point in time: a calendar date and a time of day at microsecond
// resolution, one signed 64-bit count of microseconds from the start of Julian
// day 0, with plus infinity, minus infinity and not-a-date-time.

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/calendar.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time_delta.h"
#include "base/datetime/day_of_week.h"
#include "base/datetime/month_name.h"
#include "base/datetime/ticks.h"
#include "base/datetime/time.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

struct DateTimeDefaults;

class VURI_EXPORT DateTime {
 public:
  // Not-a-date-time.
  constexpr DateTime() = default;
  // Midnight of the date; special dates give the matching specials.
  DateTime(const vuri::Date& date);
  DateTime(const vuri::Date& date, const vuri::Time& time);
  // A checked calendar date (years 1400..10000) at midnight.
  DateTime(int year, int month, int day);
  DateTime(int year, vuri::MonthName month, int day);
  // Plus hour, minute and second, unchecked (they carry into the date).
  DateTime(int year, int month, int day, int hour, int minute, int second);
  DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second);
  // Plus a time of day whose hour must lie in 0..23; only the part of the
  // fraction below one second counts.
  DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
  DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second,
           int millisecond);
  DateTime(int year, int month, int day, int hour, int minute, int second,
           FractionalSeconds fraction);
  DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second,
           FractionalSeconds fraction);
  DateTime(const boost::posix_time::ptime& time) : value_(detail::TicksOf(time)) {}
  // Read from text by ParseDateTime: the default forms, or by a format with
  // defaults for the fields it lacks. Fails with DateTimeWarning.
  DateTime(const std::wstring& text);
  DateTime(const wchar_t* text);
  DateTime(StringView text);
  DateTime(const std::wstring& text, const std::wstring& format, const DateTimeDefaults& defaults);
  DateTime(StringView text, StringView format, const DateTimeDefaults& defaults);
  DateTime(const wchar_t* text, const wchar_t* format, const DateTimeDefaults& defaults);
  static DateTime FromString(StringView text);
  static DateTime FromString(const std::wstring& text);
  static DateTime FromString(const std::string& text);
  static DateTime FromString(BinaryStringView text);
  static DateTime FromString(StringView text, StringView format, const DateTimeDefaults& defaults);
  static DateTime FromString(const std::wstring& text, const std::wstring& format,
                             const DateTimeDefaults& defaults);

  boost::posix_time::ptime to_boost_ptime() const { return detail::PtimeFromTicks(value_); }
  operator boost::posix_time::ptime() const { return to_boost_ptime(); }

  // The raw count.
  std::int64_t Ticks() const { return value_; }

  vuri::Date Date() const;
  vuri::Date GetDate() const { return Date(); }
  vuri::Time Time() const;
  vuri::Time GetTime() const { return Time(); }

  // 0 for a special value or a year outside 1400..10000.
  int Year() const;
  // The calendar parts; special values fail with BadYear.
  int Month() const;
  vuri::MonthName MonthName() const { return vuri::MonthName(Month()); }
  int Day() const;
  int DayOfWeekNumber() const;
  vuri::DayOfWeek DayOfWeek() const { return vuri::DayOfWeek(DayOfWeekNumber()); }
  int Hour() const { return Time().Hour(); }
  int Minute() const { return Time().Minute(); }
  int Second() const { return Time().Second(); }
  int Hours() const { return Hour(); }
  int Minutes() const { return Minute(); }
  int Seconds() const { return Second(); }
  int Millisecond() const { return Time().Millisecond(); }
  int Microsecond() const { return Time().Microsecond(); }
  int Nanosecond() const { return Time().Nanosecond(); }
  int Fractional() const { return Time().Microsecond(); }

  bool IsPosInfinity() const { return value_ == ticks::kPosInfinity; }
  bool IsNegInfinity() const { return value_ == ticks::kNegInfinity; }
  bool IsNotValid() const { return value_ == ticks::kNotANumber; }
  bool IsValid() const { return value_ != ticks::kNotANumber; }

  bool operator==(const DateTime& o) const { return value_ == o.value_; }
  bool operator!=(const DateTime& o) const { return value_ != o.value_; }
  bool operator<(const DateTime& o) const { return value_ < o.value_; }
  bool operator<=(const DateTime& o) const { return value_ <= o.value_; }
  bool operator>(const DateTime& o) const { return value_ > o.value_; }
  bool operator>=(const DateTime& o) const { return value_ >= o.value_; }

  // Years and months 0; the difference split into days and a time part.
  DateTimeDelta operator-(const DateTime& other) const;
  // The calendar part moves the date (a month's last day stays the last
  // day), then the time part is added unchecked. Fails with DateTimeWarning.
  DateTime& operator+=(const DateTimeDelta& delta);
  DateTime& operator-=(const DateTimeDelta& delta);
  DateTime operator+(const DateTimeDelta& delta) const;
  DateTime operator-(const DateTimeDelta& delta) const;

  // The UTC clock plus the process UTC offset.
  static DateTime Now();
  void SetToCurrent() { *this = Now(); }
  DateTime& Current() {
    *this = Now();
    return *this;
  }
  // Milliseconds since 1970-01-01 00:00; with the flag set the process UTC
  // offset is taken off first.
  std::int64_t Timestamp(bool convert_to_utc) const;

  void SetDate(const vuri::Date& date);
  void SetTime(const vuri::Time& time);
  void SetYear(int year);
  void SetMonth(int month);
  void SetMonth(vuri::MonthName month) { SetMonth(month.int_value()); }
  void SetDay(int day);
  void SetHour(int hour);
  void SetMinute(int minute);
  void SetSecond(int second);
  void SetMillisecond(int millisecond);
  void SetMicrosecond(int microsecond);
  void SetNanosecond(int nanosecond);

  // Text by a format of "%" placeholders (%Y %y %m %d %H %M %S %f %F %n %N %T
  // %z %:z %a %b %%); the special values give "infinity", "-infinity" and
  // "not-a-datetime" whatever the format.
  std::wstring ToString(const std::wstring& format) const;
  // The default text: "2024-03-05 07:08:09" with ".120" or ".123456" when the
  // second has a fraction.
  std::wstring ToString() const;
  // The default text written at the start of the caller's buffer of `size`
  // characters, without a terminator; allocates nothing. Fails when the text
  // does not fit.
  StringView ToString(wchar_t* buffer, std::size_t size) const;
  // The same with the short UTC offset text appended to an ordinary value.
  StringView ToStringWithTimezone(wchar_t* buffer, std::size_t size) const;
  std::wstring ToStringWithTimezone() const;
  [[noreturn]] static void ThrowInsufficientBufferException();

 private:
  static constexpr DateTime FromTicks(std::int64_t value) {
    DateTime t;
    t.value_ = value;
    return t;
  }
  friend constexpr DateTime DateTimeFromTicks(std::int64_t value);

  std::int64_t value_ = ticks::kNotANumber;
};

// A date-time from a raw count, special values included.
constexpr DateTime DateTimeFromTicks(std::int64_t value) { return DateTime::FromTicks(value); }

VURI_EXPORT extern const DateTime DATETIME_POS_INFINITY;
VURI_EXPORT extern const DateTime DATETIME_NEG_INFINITY;
VURI_EXPORT extern const DateTime DATETIME_NOT_A_DATETIME;
VURI_EXPORT extern const DateTime DATETIME_MIN_POSSIBLE;
VURI_EXPORT extern const DateTime DATETIME_MAX_POSSIBLE;
VURI_EXPORT extern const DateTime POSIX_START_OF_EPOCH;

}  // namespace vuri
