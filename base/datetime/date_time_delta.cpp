#include "base/datetime/date_time_delta.h"

#include "base/datetime/calendar.h"

namespace vuri {

namespace {

std::int32_t DeltaWrapAdd32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t DeltaWrapSub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

DateTimeDelta::DateTimeDelta(DateTimeDeltaStepOf<DateTimeSteps::Kind> step) : DateTimeDelta() {
  const auto kind = static_cast<std::int32_t>(step.kind);
  if (kind >= 0 && kind <= 2) {
    const DateDelta date(DateTimeDeltaStepOf<DateSteps::Kind>{
        step.count, static_cast<DateSteps::Kind>(kind)});
    years_ = date.Years();
    months_ = date.Months();
    days_ = date.to_boost_date_duration();
  } else if (kind >= 3 && kind <= 8) {
    time_ = detail::DurationFromTicks(detail::TimeStepMicroseconds(step.count, kind));
  }
}

DateTimeDelta::DateTimeDelta(const DateTimeDelta& d1, const DateTimeDelta& d2,
                             const DateTimeDelta& d3, const DateTimeDelta& d4,
                             const DateTimeDelta& d5)
    : DateTimeDelta() {
  *this += d1;
  *this += d2;
  *this += d3;
  *this += d4;
  *this += d5;
}

DateTimeDelta::DateTimeDelta(const DateDelta& date)
    : years_(date.Years()),
      months_(date.Months()),
      days_(date.to_boost_date_duration()),
      time_(detail::DurationFromTicks(0)) {}

DateTimeDelta::DateTimeDelta(const TimeDelta& time)
    : years_(0), months_(0), days_(detail::DaysFromCount(0)), time_(time.to_boost_time_duration()) {}

DateTimeDelta::DateTimeDelta(const DateDelta& date, const TimeDelta& time)
    : years_(date.Years()),
      months_(date.Months()),
      days_(date.to_boost_date_duration()),
      time_(time.to_boost_time_duration()) {}

DateTimeDelta::DateTimeDelta(const boost::gregorian::date_duration& days)
    : years_(0), months_(0), days_(days), time_(detail::DurationFromTicks(0)) {}

DateTimeDelta::DateTimeDelta(const boost::posix_time::time_duration& duration)
    : years_(0), months_(0), days_(detail::DaysFromCount(0)), time_(duration) {
  const std::int64_t d = duration.ticks();
  const std::int32_t hours = ticks::Low32(d / ticks::kMicrosecondsPerHour);
  const std::int64_t days = hours / 24;
  days_ = detail::DaysFromCount(days);
  if (!ticks::IsSpecial(d)) {
    time_ = detail::DurationFromTicks(d - days * ticks::kMicrosecondsPerDay);
  }
}

int DateTimeDelta::Milliseconds() const { return detail::SubsecondMilliseconds(TimeTicks()); }
int DateTimeDelta::Microseconds() const { return detail::SubsecondMicroseconds(TimeTicks()); }
int DateTimeDelta::Nanoseconds() const { return detail::SubsecondNanoseconds(TimeTicks()); }

std::int64_t DateTimeDelta::TotalDays() const {
  const std::int32_t hours = ticks::Low32(TimeTicks() / ticks::kMicrosecondsPerHour);
  return ticks::WrapAdd(detail::ApproxDays(DayCount(), months_, years_), hours / 24);
}

std::int64_t DateTimeDelta::TotalMicroseconds() const {
  return detail::ApproxMicroseconds(DayCount(), months_, years_, TimeTicks());
}

std::int64_t DateTimeDelta::TotalMilliseconds() const { return TotalMicroseconds() / 1000; }

std::int64_t DateTimeDelta::TotalNanoseconds() const {
  return ticks::WrapMul(TotalMicroseconds(), 1000);
}

std::int64_t DateTimeDelta::TotalSeconds() const {
  return ticks::Low32(TotalMicroseconds() / ticks::kMicrosecondsPerSecond);
}

std::int64_t DateTimeDelta::TotalMinutes() const { return TotalSeconds() / 60; }

std::int64_t DateTimeDelta::TotalHours() const { return TotalSeconds() / 3600; }

DateTimeDelta& DateTimeDelta::operator+=(const DateTimeDelta& o) {
  years_ = DeltaWrapAdd32(years_, o.years_);
  months_ = DeltaWrapAdd32(months_, o.months_);
  days_ = detail::DaysFromCount(ticks::Add(DayCount(), o.DayCount()));
  time_ = detail::DurationFromTicks(ticks::Add(TimeTicks(), o.TimeTicks()));
  return *this;
}

DateTimeDelta& DateTimeDelta::operator-=(const DateTimeDelta& o) {
  years_ = DeltaWrapSub32(years_, o.years_);
  months_ = DeltaWrapSub32(months_, o.months_);
  days_ = detail::DaysFromCount(ticks::Sub(DayCount(), o.DayCount()));
  time_ = detail::DurationFromTicks(ticks::Sub(TimeTicks(), o.TimeTicks()));
  return *this;
}

DateTimeDelta DateTimeDelta::operator+(const DateTimeDelta& o) const {
  DateTimeDelta d(*this);
  return d += o;
}

DateTimeDelta DateTimeDelta::operator-(const DateTimeDelta& o) const {
  DateTimeDelta d(*this);
  return d -= o;
}

bool DateTimeDelta::operator<(const DateTimeDelta& o) const {
  return ticks::Less(TotalMicroseconds(), o.TotalMicroseconds());
}

}  // namespace vuri
