#pragma once

// Time of day and signed durations at microsecond resolution, each one signed
// 64-bit count with three special values (plus infinity, minus infinity,
// not-a-time).

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/datetime/boost_bridge.h"
#include "base/datetime/date_time_steps.h"
#include "base/datetime/ticks.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class DateTimeDelta;
class TimeDelta;
struct TimeDefaults;

// An amount below one second in microseconds; constructors that take it use
// only its part below one second (sign kept).
struct FractionalSeconds {
  constexpr FractionalSeconds() = default;
  constexpr explicit FractionalSeconds(std::int64_t us) : microseconds(us) {}
  std::int64_t microseconds = 0;
};

// A time of day: microseconds since midnight. Normally 00:00:00 up to
// 23:59:59.999999; construction from parts may leave it outside that range and
// every addition of a delta wraps it back into the day by whole days.
class VURI_EXPORT Time {
 public:
  Time() : td_(detail::DurationFromTicks(0)) {}
  // Unchecked: the parts combine by sign, no range check.
  Time(int hour, int minute, int second);
  // The hour must lie in 0..23; the millisecond argument contributes only its
  // part below one second.
  Time(int hour, int minute, int second, int millisecond);
  Time(int hour, int minute, int second, FractionalSeconds fraction);
  Time(const boost::posix_time::time_duration& duration) : td_(duration) {}
  explicit Time(const TimeDelta& delta);
  explicit Time(const DateTimeDelta& delta);
  // Read from text by ParseTime: the default forms, or by a format with
  // defaults for the parts it lacks. Fails with DateTimeWarning.
  Time(const std::wstring& text);
  Time(const wchar_t* text);
  Time(const std::wstring& text, const std::wstring& format, TimeDefaults defaults);
  Time(StringView text, StringView format, TimeDefaults defaults);
  Time(const wchar_t* text, const wchar_t* format, TimeDefaults defaults);
  static Time FromString(StringView text);
  static Time FromString(const std::wstring& text);
  static Time FromString(StringView text, StringView format, TimeDefaults defaults);
  static Time FromString(const std::wstring& text, const std::wstring& format,
                         TimeDefaults defaults);

  boost::posix_time::time_duration to_boost_time_duration() const { return td_; }
  operator boost::posix_time::time_duration() const { return td_; }
  boost::posix_time::time_duration& ref_boost_time_duration() { return td_; }
  const boost::posix_time::time_duration& ref_boost_time_duration() const { return td_; }

  // 00:00:00, one process-wide value.
  static const Time& Midnight();
  // The UTC time of day plus the process UTC offset, reduced into the day.
  static Time Now();

  std::int64_t Ticks() const { return td_.ticks(); }
  bool IsSpecial() const { return ticks::IsSpecial(Ticks()); }
  bool IsPosInfinity() const { return Ticks() == ticks::kPosInfinity; }
  bool IsNegInfinity() const { return Ticks() == ticks::kNegInfinity; }
  bool IsNotATime() const { return Ticks() == ticks::kNotANumber; }

  int Hour() const { return static_cast<int>(Ticks() / ticks::kMicrosecondsPerHour); }
  int Hours() const { return Hour(); }
  int Minute() const { return static_cast<int>((Ticks() / ticks::kMicrosecondsPerMinute) % 60); }
  int Minutes() const { return Minute(); }
  int Second() const { return static_cast<int>((Ticks() / ticks::kMicrosecondsPerSecond) % 60); }
  int Seconds() const { return Second(); }
  int Millisecond() const;
  int Microsecond() const;
  int Fractional() const { return Microsecond(); }
  int Nanosecond() const;
  std::int64_t TotalSeconds() const { return ticks::Low32(Ticks() / ticks::kMicrosecondsPerSecond); }
  std::int64_t TotalMilliseconds() const { return Ticks() / 1000; }
  std::int64_t TotalMicroseconds() const { return Ticks(); }

  // Each setter rebuilds the value from hour, minute, second and fraction with
  // one part replaced; the hour must lie in 0..23. On failure the value stays.
  void SetHour(int hour);
  void SetMinute(int minute);
  void SetSecond(int second);
  void SetMillisecond(int millisecond);
  void SetMicrosecond(int microsecond);
  void SetNanosecond(int nanosecond);

  TimeDelta operator-(const Time& other) const;
  Time& operator+=(const TimeDelta& delta);
  Time& operator-=(const TimeDelta& delta);
  Time operator+(const TimeDelta& delta) const;
  Time operator-(const TimeDelta& delta) const;

  // Moves a value whose whole hours lie outside 0..23 by whole days into
  // them; specials stay.
  void CorrectHour();

  // Today's local date with this time, formatted as DateTime::ToString(format)
  // does; the default format is "%H:%M:%S%N".
  std::wstring ToString() const;
  std::wstring ToString(const std::wstring& format) const;

  bool operator==(const Time& o) const { return ticks::Equal(Ticks(), o.Ticks()); }
  bool operator!=(const Time& o) const { return !(*this == o); }
  bool operator<(const Time& o) const { return ticks::Less(Ticks(), o.Ticks()); }
  bool operator>(const Time& o) const { return o < *this; }
  bool operator<=(const Time& o) const { return !(o < *this); }
  bool operator>=(const Time& o) const { return !(*this < o); }

 private:
  void SetTicks(std::int64_t t) { td_ = detail::DurationFromTicks(t); }

  boost::posix_time::time_duration td_;
};

// A signed duration in microseconds.
class VURI_EXPORT TimeDelta {
 public:
  TimeDelta() : td_(detail::DurationFromTicks(0)) {}
  TimeDelta(DateTimeDeltaStepOf<TimeSteps::Kind> step)
      : td_(detail::DurationFromTicks(detail::TimeStepMicroseconds(step.count, step.kind))) {}
  TimeDelta(const TimeDelta& d1, const TimeDelta& d2, const TimeDelta& d3, const TimeDelta& d4,
            const TimeDelta& d5);
  TimeDelta(const boost::posix_time::time_duration& duration) : td_(duration) {}
  explicit TimeDelta(const Time& time) : td_(time.to_boost_time_duration()) {}

  boost::posix_time::time_duration to_boost_time_duration() const { return td_; }
  boost::posix_time::time_duration& ref_boost_time_duration() { return td_; }
  const boost::posix_time::time_duration& ref_boost_time_duration() const { return td_; }

  std::int64_t Ticks() const { return td_.ticks(); }
  bool IsSpecial() const { return ticks::IsSpecial(Ticks()); }

  int Hours() const { return static_cast<int>(Ticks() / ticks::kMicrosecondsPerHour); }
  int Minutes() const { return static_cast<int>((Ticks() / ticks::kMicrosecondsPerMinute) % 60); }
  int Seconds() const { return static_cast<int>((Ticks() / ticks::kMicrosecondsPerSecond) % 60); }
  int Milliseconds() const;
  int Microseconds() const;
  int Nanoseconds() const;
  std::int64_t TotalHours() const { return ticks::Low32(Ticks() / ticks::kMicrosecondsPerHour); }
  std::int64_t TotalMinutes() const;
  std::int64_t TotalSeconds() const { return ticks::Low32(Ticks() / ticks::kMicrosecondsPerSecond); }
  std::int64_t TotalMilliseconds() const { return Ticks() / 1000; }
  std::int64_t TotalMicroseconds() const { return Ticks(); }
  std::int64_t TotalNanoseconds() const { return ticks::WrapMul(Ticks(), 1000); }

  TimeDelta& operator+=(const TimeDelta& o);
  TimeDelta& operator-=(const TimeDelta& o);
  TimeDelta operator+(const TimeDelta& o) const;
  TimeDelta operator-(const TimeDelta& o) const;

  bool operator==(const TimeDelta& o) const { return ticks::Equal(Ticks(), o.Ticks()); }
  bool operator!=(const TimeDelta& o) const { return !(*this == o); }
  bool operator<(const TimeDelta& o) const { return ticks::Less(Ticks(), o.Ticks()); }
  bool operator>(const TimeDelta& o) const { return o < *this; }
  bool operator<=(const TimeDelta& o) const { return !(o < *this); }
  bool operator>=(const TimeDelta& o) const { return !(*this < o); }

 private:
  boost::posix_time::time_duration td_;
};

// Exported constants of the time of day.
VURI_EXPORT extern const Time TIME_POS_INFINITY;
VURI_EXPORT extern const Time TIME_NEG_INFINITY;
VURI_EXPORT extern const Time TIME_NOT_A_TIME;
VURI_EXPORT extern const Time TIME_MAX_POSSIBLE;
VURI_EXPORT extern const Time TIME_MIN_POSSIBLE;

}  // namespace vuri
