#pragma once

// Deadlines and time-outs of the waiting primitives.
//
// Waits take a wall-clock deadline (vuri::DateTime) or a length
// (vuri::DateTimeDelta) and convert it once into a steady-clock deadline, so
// that later changes of the wall clock do not move it. Until the date-time
// classes of base/datetime are available, this header carries the small part
// of them that the waits use; it is the one place to switch.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

namespace vuri {

class DateTimeDelta {
 public:
  DateTimeDelta() = default;

  // The whole length in nanoseconds.
  int64_t TotalNanoseconds() const { return microseconds_ * 1000; }
  int64_t TotalMicroseconds() const { return microseconds_; }
  int64_t TotalMilliseconds() const { return microseconds_ / 1000; }

  static DateTimeDelta FromMicroseconds(int64_t us) {
    DateTimeDelta d;
    d.microseconds_ = us;
    return d;
  }
  int64_t microseconds() const { return microseconds_; }

 private:
  int64_t microseconds_ = 0;
};

// A point in time: microseconds counted from the start of Julian day 0.
class DateTime {
 public:
  DateTime() = default;

  static DateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    DateTime t;
    t.value_ = kEpochValue + int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
    return t;
  }

  friend DateTime operator+(DateTime t, const DateTimeDelta& d) {
    t.value_ += d.microseconds();
    return t;
  }
  friend DateTimeDelta operator-(const DateTime& a, const DateTime& b) {
    return DateTimeDelta::FromMicroseconds(a.value_ - b.value_);
  }
  friend bool operator>=(const DateTime& a, const DateTime& b) { return a.value_ >= b.value_; }
  friend bool operator<(const DateTime& a, const DateTime& b) { return a.value_ < b.value_; }

 private:
  static constexpr int64_t kEpochValue = 210866803200000000;  // 1970-01-01 00:00:00
  int64_t value_ = 0;
};

namespace detail {

// A delta of |ms| milliseconds.
inline DateTimeDelta MillisecondsDelta(int64_t ms) {
  return DateTimeDelta::FromMicroseconds(ms * 1000);
}

// The steady-clock moment that corresponds to the wall-clock |deadline|:
// now plus what remains until it, clamped to a century either way.
inline std::chrono::steady_clock::time_point ToSteadyDeadline(const DateTime& deadline) {
  constexpr int64_t kCenturyUs = int64_t{100} * 366 * 86400 * 1000000;
  int64_t remaining_us = (deadline - DateTime::Now()).TotalMicroseconds();
  if (remaining_us > kCenturyUs) remaining_us = kCenturyUs;
  if (remaining_us < -kCenturyUs) remaining_us = -kCenturyUs;
  return std::chrono::steady_clock::now() + std::chrono::microseconds(remaining_us);
}

}  // namespace detail
}  // namespace vuri
