#pragma once

// Conversions between our counts and the calendar library's types, which keep
// the same numbers (special values included).

#include <cstdint>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace vuri {
namespace detail {

inline boost::posix_time::time_duration DurationFromTicks(std::int64_t ticks) {
  struct Raw : boost::posix_time::time_duration {
    explicit Raw(std::int64_t v) : boost::posix_time::time_duration(impl_type(v)) {}
  };
  return Raw(ticks);
}

inline boost::gregorian::date_duration DaysFromCount(std::int64_t days) {
  return boost::gregorian::date_duration(boost::gregorian::date_duration::duration_rep(days));
}

inline boost::gregorian::date BoostDateFromDayNumber(std::uint32_t day_number) {
  return boost::gregorian::date(boost::gregorian::date::date_rep_type(day_number));
}

inline boost::posix_time::ptime PtimeFromTicks(std::int64_t ticks) {
  return boost::posix_time::ptime(boost::posix_time::ptime::time_rep_type(
      boost::posix_time::ptime::time_rep_type::int_type(ticks)));
}

inline std::int64_t TicksOf(const boost::posix_time::ptime& t) {
  struct Access : boost::posix_time::ptime {
    static std::int64_t Get(const boost::posix_time::ptime& p) {
      return static_cast<const Access&>(p).time_.time_count();
    }
  };
  return Access::Get(t);
}

}  // namespace detail
}  // namespace vuri
