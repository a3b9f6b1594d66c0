#pragma once

// A duration carried by record fields and serialisation: a signed count of
// microseconds with the special values of TimeDelta, written as an ISO 8601
// duration (P1DT2H3M4.5S) and read from that form or from a word form
// ("1 year 2 mons 3 days 04:05:06").

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/ticks.h"
#include "base/datetime/time.h"
#include "base/export.h"
#include "base/strings/destringify.h"
#include "base/strings/string_view.h"

namespace vuri {

enum class IntervalStringFormat : std::int32_t { Words = 1, Iso8601 = 3 };

class VURI_EXPORT TimeInterval {
 public:
  TimeInterval() = default;
  TimeInterval(const int& days, const int& hours, const int& minutes, const int& seconds,
               const int& microseconds);
  TimeInterval(const int& days, const int& hours, const int& minutes, const int& seconds);
  TimeInterval(const int& hours, const int& minutes, const int& seconds);
  explicit TimeInterval(const Time& time) : ticks_(time.Ticks()) {}
  // ISO 8601 text without years and months.
  TimeInterval(const std::wstring& text);
  TimeInterval(const wchar_t* text);

  static TimeInterval FromString(const std::wstring& text);
  // Years count 365.25 days and months 30 days. Fails with vuri::Exception
  // "Некорректная строка интервала: "<text>"" or, for another format,
  // "Формат интервала не реализован!".
  static TimeInterval FromString(const std::wstring& text, bool with_years_and_months,
                                 IntervalStringFormat format);
  static TimeInterval FromString(StringView text, bool with_years_and_months,
                                 IntervalStringFormat format);

  boost::posix_time::time_duration to_boost_time_duration() const {
    return detail::DurationFromTicks(ticks_);
  }
  std::int64_t Ticks() const { return ticks_; }

  int Days() const { return static_cast<int>(ticks_ / ticks::kMicrosecondsPerDay); }
  int Hours() const { return ticks::Low32(ticks_ / ticks::kMicrosecondsPerHour) % 24; }
  int Minutes() const { return static_cast<int>(ticks_ / ticks::kMicrosecondsPerMinute % 60); }
  int Seconds() const { return static_cast<int>(ticks_ / ticks::kMicrosecondsPerSecond % 60); }
  int Milliseconds() const { return static_cast<int>(ticks_ % 1000000 / 1000); }
  int Microseconds() const { return static_cast<int>(ticks_ % 1000000); }
  std::int64_t TotalHours() const { return ticks::Low32(ticks_ / ticks::kMicrosecondsPerHour); }
  std::int64_t TotalMinutes() const;
  std::int64_t TotalSeconds() const { return ticks_ / ticks::kMicrosecondsPerSecond; }
  std::int64_t TotalMilliSeconds() const { return ticks_ / 1000; }

  TimeInterval& operator+=(const TimeInterval& o) {
    ticks_ = ticks::Add(ticks_, o.ticks_);
    return *this;
  }
  TimeInterval& operator-=(const TimeInterval& o) {
    ticks_ = ticks::Sub(ticks_, o.ticks_);
    return *this;
  }
  TimeInterval operator+(const TimeInterval& o) const { return TimeInterval(*this) += o; }
  TimeInterval operator-(const TimeInterval& o) const { return TimeInterval(*this) -= o; }

  bool operator==(const TimeInterval& o) const { return ticks_ == o.ticks_; }
  bool operator!=(const TimeInterval& o) const { return ticks_ != o.ticks_; }
  bool operator<(const TimeInterval& o) const { return ticks::Less(ticks_, o.ticks_); }
  bool operator>(const TimeInterval& o) const { return o < *this; }
  bool operator<=(const TimeInterval& o) const { return !(o < *this); }
  bool operator>=(const TimeInterval& o) const { return !(*this < o); }

  // The ISO 8601 form with every component: P1DT2H3M4.5S, P0DT-1H-30M0S.
  std::wstring ToString() const;

  static TimeInterval FromTicks(std::int64_t ticks) {
    TimeInterval t;
    t.ticks_ = ticks;
    return t;
  }

 private:
  std::int64_t ticks_ = 0;
};

// With a time of day: the interval cut to whole milliseconds, wrapped into
// the day. With a date: its whole days. With a date-time: cut to whole
// milliseconds, added as a time part.
VURI_EXPORT Time operator+(const TimeInterval& interval, const Time& time);
VURI_EXPORT Time operator+(const Time& time, const TimeInterval& interval);
VURI_EXPORT Time operator-(const Time& time, const TimeInterval& interval);
VURI_EXPORT Date operator+(const TimeInterval& interval, const Date& date);
VURI_EXPORT Date operator+(const Date& date, const TimeInterval& interval);
VURI_EXPORT Date operator-(const Date& date, const TimeInterval& interval);
VURI_EXPORT DateTime operator+(const TimeInterval& interval, const DateTime& value);
VURI_EXPORT DateTime operator+(const DateTime& value, const TimeInterval& interval);
VURI_EXPORT DateTime operator-(const DateTime& value, const TimeInterval& interval);

VURI_EXPORT std::wostream& operator<<(std::wostream& stream, const TimeInterval& interval);
VURI_EXPORT std::ostream& operator<<(std::ostream& stream, const TimeInterval& interval);
// Reads one word in the ISO 8601 form; a failure leaves the interval as it was.
VURI_EXPORT std::wistream& operator>>(std::wistream& stream, TimeInterval& interval);
VURI_EXPORT std::istream& operator>>(std::istream& stream, TimeInterval& interval);

template <>
struct DeStringify<TimeInterval> {
  // The ISO 8601 form without years and months; failures as DeStringifyError.
  VURI_EXPORT static TimeInterval FromString(StringView text);
};

// Whether the text has the ISO 8601 duration shape (numbers with an optional
// minus sign).
VURI_EXPORT bool ValidateTimeInterval(const std::wstring& text, bool with_years_and_months);

}  // namespace vuri
