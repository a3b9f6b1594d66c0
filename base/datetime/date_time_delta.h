#pragma once

// The difference type of DateTime: a calendar part (years, months, days) and a
// time part (microseconds), kept apart and never normalised into each other.

#include <cstdint>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/boost_bridge.h"
#include "base/datetime/date_delta.h"
#include "base/datetime/date_time_steps.h"
#include "base/datetime/ticks.h"
#include "base/datetime/time.h"
#include "base/export.h"

namespace vuri {

class VURI_EXPORT DateTimeDelta {
 public:
  DateTimeDelta()
      : years_(0), months_(0), days_(detail::DaysFromCount(0)), time_(detail::DurationFromTicks(0)) {}
  DateTimeDelta(DateTimeDeltaStepOf<DateTimeSteps::Kind> step);
  DateTimeDelta(const DateTimeDelta& d1, const DateTimeDelta& d2, const DateTimeDelta& d3,
                const DateTimeDelta& d4, const DateTimeDelta& d5);
  DateTimeDelta(const DateDelta& date);
  DateTimeDelta(const TimeDelta& time);
  DateTimeDelta(const DateDelta& date, const TimeDelta& time);
  DateTimeDelta(const boost::gregorian::date_duration& days);
  // Split into whole days and a time part below one day with the sign of the
  // duration.
  DateTimeDelta(const boost::posix_time::time_duration& duration);
  DateTimeDelta(const DateTimeDelta&) = default;
  DateTimeDelta& operator=(const DateTimeDelta&) = default;

  boost::gregorian::date_duration to_boost_date_duration() const { return days_; }
  boost::posix_time::time_duration to_boost_time_duration() const { return time_; }
  boost::gregorian::date_duration& ref_boost_date_duration() { return days_; }
  boost::posix_time::time_duration& ref_boost_time_duration() { return time_; }
  const boost::gregorian::date_duration& ref_boost_date_duration() const { return days_; }
  const boost::posix_time::time_duration& ref_boost_time_duration() const { return time_; }

  int Years() const { return years_; }
  int Months() const { return months_; }
  int Days() const { return ticks::Low32(DayCount()); }
  std::int64_t DayCount() const { return days_.days(); }
  std::int64_t TimeTicks() const { return time_.ticks(); }
  int Hours() const { return static_cast<int>(TimeTicks() / ticks::kMicrosecondsPerHour); }
  int Minutes() const { return static_cast<int>(TimeTicks() / ticks::kMicrosecondsPerMinute % 60); }
  int Seconds() const { return static_cast<int>(TimeTicks() / ticks::kMicrosecondsPerSecond % 60); }
  int Milliseconds() const;
  int Microseconds() const;
  int Nanoseconds() const;

  // Approximate totals: a month counts 30 days and a year 365.
  std::int64_t TotalDays() const;
  std::int64_t TotalHours() const;
  std::int64_t TotalMinutes() const;
  std::int64_t TotalSeconds() const;
  std::int64_t TotalMilliseconds() const;
  std::int64_t TotalMicroseconds() const;
  std::int64_t TotalNanoseconds() const;

  DateTimeDelta& operator+=(const DateTimeDelta& o);
  DateTimeDelta& operator-=(const DateTimeDelta& o);
  DateTimeDelta operator+(const DateTimeDelta& o) const;
  DateTimeDelta operator-(const DateTimeDelta& o) const;

  bool operator==(const DateTimeDelta& o) const {
    return years_ == o.years_ && months_ == o.months_ && DayCount() == o.DayCount() &&
           TimeTicks() == o.TimeTicks();
  }
  bool operator!=(const DateTimeDelta& o) const { return !(*this == o); }
  // By approximate length; a not-a-date-time length makes < and > false and
  // <= and >= true.
  bool operator<(const DateTimeDelta& o) const;
  bool operator>(const DateTimeDelta& o) const { return o < *this; }
  bool operator<=(const DateTimeDelta& o) const { return !(o < *this); }
  bool operator>=(const DateTimeDelta& o) const { return !(*this < o); }

 private:
  std::int32_t years_;
  std::int32_t months_;
  boost::gregorian::date_duration days_;
  boost::posix_time::time_duration time_;
};

}  // namespace vuri
