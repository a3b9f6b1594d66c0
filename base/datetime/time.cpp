#include "base/datetime/time.h"

#include "base/datetime/calendar.h"
#include "base/datetime/date_time_delta.h"

namespace vuri {

namespace {

// The fraction below one second, sign kept, in microseconds.
int FractionBelowSecond(std::int64_t microseconds) {
  return static_cast<int>(microseconds % ticks::kMicrosecondsPerSecond);
}

std::int64_t WrapIntoDay(std::int64_t t) {
  if (ticks::IsSpecial(t)) return t;
  const std::int32_t hours = ticks::Low32(t / ticks::kMicrosecondsPerHour);
  if (hours >= 0 && hours <= 23) return t;
  std::int32_t wrapped = hours % 24;
  if (wrapped < 0) wrapped += 24;
  return wrapped * ticks::kMicrosecondsPerHour + t % ticks::kMicrosecondsPerHour;
}

}  // namespace

const Time TIME_POS_INFINITY(detail::DurationFromTicks(ticks::kPosInfinity));
const Time TIME_NEG_INFINITY(detail::DurationFromTicks(ticks::kNegInfinity));
const Time TIME_NOT_A_TIME(detail::DurationFromTicks(ticks::kNotANumber));
const Time TIME_MAX_POSSIBLE(23, 59, 59, FractionalSeconds(999999));
const Time TIME_MIN_POSSIBLE;

Time::Time(int hour, int minute, int second)
    : td_(detail::DurationFromTicks(detail::CombineClockParts(hour, minute, second))) {}

Time::Time(int hour, int minute, int second, int millisecond)
    : td_(detail::DurationFromTicks(detail::MakeTimeOfDayNanoseconds(
          hour, minute, second,
          FractionBelowSecond(ticks::WrapMul32(millisecond, 1000)) * 1000))) {}

Time::Time(int hour, int minute, int second, FractionalSeconds fraction)
    : td_(detail::DurationFromTicks(detail::MakeTimeOfDayNanoseconds(
          hour, minute, second, FractionBelowSecond(fraction.microseconds) * 1000))) {}

Time::Time(const TimeDelta& delta) : td_(delta.to_boost_time_duration()) {}

Time::Time(const DateTimeDelta& delta) : td_(delta.to_boost_time_duration()) {}

const Time& Time::Midnight() {
  static const Time midnight(detail::DurationFromTicks(detail::MakeTimeOfDayNanoseconds(0, 0, 0, 0)));
  return midnight;
}

int Time::Millisecond() const { return detail::SubsecondMilliseconds(Ticks()); }
int Time::Microsecond() const { return detail::SubsecondMicroseconds(Ticks()); }
int Time::Nanosecond() const { return detail::SubsecondNanoseconds(Ticks()); }

void Time::SetHour(int hour) {
  SetTicks(detail::MakeTimeOfDayNanoseconds(hour, Minute(), Second(), Microsecond() * 1000));
}
void Time::SetMinute(int minute) {
  SetTicks(detail::MakeTimeOfDayNanoseconds(Hour(), minute, Second(), Microsecond() * 1000));
}
void Time::SetSecond(int second) {
  SetTicks(detail::MakeTimeOfDayNanoseconds(Hour(), Minute(), second, Microsecond() * 1000));
}
void Time::SetMillisecond(int millisecond) {
  SetTicks(detail::MakeTimeOfDayMilliseconds(Hour(), Minute(), Second(), millisecond));
}
void Time::SetMicrosecond(int microsecond) {
  SetTicks(detail::MakeTimeOfDayMicroseconds(Hour(), Minute(), Second(), microsecond));
}
void Time::SetNanosecond(int nanosecond) {
  SetTicks(detail::MakeTimeOfDayNanoseconds(Hour(), Minute(), Second(), nanosecond));
}

TimeDelta Time::operator-(const Time& other) const {
  return TimeDelta(detail::DurationFromTicks(ticks::Sub(Ticks(), other.Ticks())));
}

Time& Time::operator+=(const TimeDelta& delta) {
  SetTicks(WrapIntoDay(ticks::Add(Ticks(), delta.Ticks())));
  return *this;
}

Time& Time::operator-=(const TimeDelta& delta) {
  SetTicks(WrapIntoDay(ticks::Sub(Ticks(), delta.Ticks())));
  return *this;
}

Time Time::operator+(const TimeDelta& delta) const {
  Time t(*this);
  return t += delta;
}

Time Time::operator-(const TimeDelta& delta) const {
  Time t(*this);
  return t -= delta;
}

void Time::CorrectHour() { SetTicks(WrapIntoDay(Ticks())); }

TimeDelta::TimeDelta(const TimeDelta& d1, const TimeDelta& d2, const TimeDelta& d3,
                     const TimeDelta& d4, const TimeDelta& d5)
    : td_(detail::DurationFromTicks(0)) {
  *this += d1;
  *this += d2;
  *this += d3;
  *this += d4;
  *this += d5;
}

int TimeDelta::Milliseconds() const { return detail::SubsecondMilliseconds(Ticks()); }
int TimeDelta::Microseconds() const { return detail::SubsecondMicroseconds(Ticks()); }
int TimeDelta::Nanoseconds() const { return detail::SubsecondNanoseconds(Ticks()); }

std::int64_t TimeDelta::TotalMinutes() const {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks::WrapMul32(Hours(), 60)) +
                                   static_cast<std::uint32_t>(Minutes()));
}

TimeDelta& TimeDelta::operator+=(const TimeDelta& o) {
  td_ = detail::DurationFromTicks(ticks::Add(Ticks(), o.Ticks()));
  return *this;
}

TimeDelta& TimeDelta::operator-=(const TimeDelta& o) {
  td_ = detail::DurationFromTicks(ticks::Sub(Ticks(), o.Ticks()));
  return *this;
}

TimeDelta TimeDelta::operator+(const TimeDelta& o) const {
  TimeDelta d(*this);
  return d += o;
}

TimeDelta TimeDelta::operator-(const TimeDelta& o) const {
  TimeDelta d(*this);
  return d -= o;
}

}  // namespace vuri
