#pragma once

// Deadlines and time-outs of the waiting primitives.
//
// Waits take a wall-clock deadline (vuri::DateTime) or a length
// (vuri::DateTimeDelta) and convert it once into a steady-clock deadline, so
// that later changes of the wall clock do not move it.

#include <chrono>
#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/date_time.h"
#include "base/datetime/date_time_delta.h"

namespace vuri {
namespace detail {

// A delta of |ms| milliseconds.
inline DateTimeDelta MillisecondsDelta(int64_t ms) {
  return DateTimeDelta(boost::posix_time::milliseconds(ms));
}

// The steady-clock moment that corresponds to the wall-clock |deadline|:
// now plus what remains until it, clamped to a century either way (so that
// far or infinite deadlines cannot overflow the clock).
inline std::chrono::steady_clock::time_point ToSteadyDeadline(const DateTime& deadline) {
  constexpr int64_t kCenturyUs = int64_t{100} * 366 * 86400 * 1000000;
  int64_t remaining_us;
  if (deadline.IsPosInfinity()) {
    remaining_us = kCenturyUs;
  } else if (deadline.IsNegInfinity() || deadline.IsNotValid()) {
    remaining_us = 0;
  } else {
    remaining_us = (deadline - DateTime::Now()).TotalMicroseconds();
  }
  if (remaining_us > kCenturyUs) remaining_us = kCenturyUs;
  if (remaining_us < -kCenturyUs) remaining_us = -kCenturyUs;
  return std::chrono::steady_clock::now() + std::chrono::microseconds(remaining_us);
}

}  // namespace detail
}  // namespace vuri
