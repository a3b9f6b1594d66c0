#include "base/datetime/date_delta.h"

#include "base/datetime/calendar.h"

namespace vuri {

namespace {

std::int32_t WrapAdd32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

DateDelta::DateDelta(DateTimeDeltaStepOf<DateSteps::Kind> step) : DateDelta() {
  switch (static_cast<std::int32_t>(step.kind)) {
    case DateSteps::Years:
      years_ = ticks::Low32(step.count);
      break;
    case DateSteps::Months:
      months_ = ticks::Low32(step.count);
      break;
    case DateSteps::Days:
      days_ = detail::DaysFromCount(ticks::Low32(step.count));
      break;
    default:
      break;
  }
}

DateDelta::DateDelta(const DateDelta& d1, const DateDelta& d2, const DateDelta& d3,
                     const DateDelta& d4, const DateDelta& d5)
    : DateDelta() {
  *this += d1;
  *this += d2;
  *this += d3;
  *this += d4;
  *this += d5;
}

std::int64_t DateDelta::TotalDays() const {
  return detail::ApproxDays(DayCount(), months_, years_);
}

DateDelta& DateDelta::operator+=(const DateDelta& o) {
  years_ = WrapAdd32(years_, o.years_);
  months_ = WrapAdd32(months_, o.months_);
  days_ = detail::DaysFromCount(ticks::Add(DayCount(), o.DayCount()));
  return *this;
}

DateDelta& DateDelta::operator-=(const DateDelta& o) {
  years_ = WrapSub32(years_, o.years_);
  months_ = WrapSub32(months_, o.months_);
  days_ = detail::DaysFromCount(ticks::Sub(DayCount(), o.DayCount()));
  return *this;
}

DateDelta DateDelta::operator+(const DateDelta& o) const {
  DateDelta d(*this);
  return d += o;
}

DateDelta DateDelta::operator-(const DateDelta& o) const {
  DateDelta d(*this);
  return d -= o;
}

bool DateDelta::operator<(const DateDelta& o) const {
  return ticks::Less(TotalDays(), o.TotalDays());
}

bool DateDelta::operator<=(const DateDelta& o) const {
  return *this < o || TotalDays() == o.TotalDays();
}

// Date arithmetic with deltas.

Date& Date::operator+=(const DateDelta& delta) {
  day_number_ = detail::ShiftDate(day_number_, delta.DayCount(), delta.Months(), delta.Years());
  return *this;
}

Date& Date::operator-=(const DateDelta& delta) {
  day_number_ =
      detail::ShiftDateBackward(day_number_, delta.DayCount(), delta.Months(), delta.Years());
  return *this;
}

Date Date::operator+(const DateDelta& delta) const {
  Date d(*this);
  return d += delta;
}

Date Date::operator-(const DateDelta& delta) const {
  Date d(*this);
  return d -= delta;
}

Date& Date::AddDays(int days) {
  day_number_ = detail::ShiftDate(day_number_, days, 0, 0);
  return *this;
}

Date& Date::AddMonths(int months) {
  day_number_ = detail::ShiftDate(day_number_, 0, months, 0);
  return *this;
}

Date& Date::AddYears(int years) {
  day_number_ = detail::ShiftDate(day_number_, 0, 0, years);
  return *this;
}

DateDelta Date::operator-(const Date& other) const {
  const auto as_count = [](const Date& d) -> std::int64_t {
    if (d.IsNotValid()) return ticks::kNotANumber;
    if (d.IsPosInfinity()) return ticks::kPosInfinity;
    if (d.IsNegInfinity()) return ticks::kNegInfinity;
    return d.day_number_;
  };
  return DateDelta(detail::DaysFromCount(ticks::Sub(as_count(*this), as_count(other))));
}

}  // namespace vuri
