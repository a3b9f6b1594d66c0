#pragma once

// The calendar difference between dates: years, months and days kept apart,
// because a month or a year has no fixed length. The day count has the three
// special values of the microsecond counts.

#include <cstdint>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "base/datetime/boost_bridge.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time_steps.h"
#include "base/datetime/ticks.h"
#include "base/export.h"

namespace vuri {

class TimeInterval;

class VURI_EXPORT DateDelta {
 public:
  DateDelta() : years_(0), months_(0), days_(detail::DaysFromCount(0)) {}
  DateDelta(DateTimeDeltaStepOf<DateSteps::Kind> step);
  DateDelta(const boost::gregorian::date_duration& days)
      : years_(0), months_(0), days_(days) {}
  DateDelta(int years, int months, const boost::gregorian::date_duration& days)
      : years_(years), months_(months), days_(days) {}
  DateDelta(const DateDelta& d1, const DateDelta& d2, const DateDelta& d3, const DateDelta& d4,
            const DateDelta& d5);
  DateDelta(const DateDelta&) = default;
  DateDelta& operator=(const DateDelta&) = default;

  int Years() const { return years_; }
  int Months() const { return months_; }
  // The low 32 bits of the day count.
  int Days() const { return ticks::Low32(DayCount()); }
  // The full day count, special values included.
  std::int64_t DayCount() const { return days_.days(); }
  // days + 30 months + 365 years; a special day count is returned unchanged.
  std::int64_t TotalDays() const;

  boost::gregorian::date_duration to_boost_date_duration() const { return days_; }
  boost::gregorian::date_duration& ref_boost_date_duration() { return days_; }
  const boost::gregorian::date_duration& ref_boost_date_duration() const { return days_; }

  DateDelta& operator+=(const DateDelta& o);
  DateDelta& operator-=(const DateDelta& o);
  DateDelta operator+(const DateDelta& o) const;
  DateDelta operator-(const DateDelta& o) const;

  bool operator==(const DateDelta& o) const {
    return years_ == o.years_ && months_ == o.months_ && DayCount() == o.DayCount();
  }
  bool operator!=(const DateDelta& o) const { return !(*this == o); }
  // Ordered by TotalDays; a not-a-number total makes < false and >= true.
  bool operator<(const DateDelta& o) const;
  bool operator<=(const DateDelta& o) const;
  bool operator>(const DateDelta& o) const { return !(*this <= o); }
  bool operator>=(const DateDelta& o) const { return !(*this < o); }

 private:
  std::int32_t years_;
  std::int32_t months_;
  boost::gregorian::date_duration days_;
};

}  // namespace vuri
