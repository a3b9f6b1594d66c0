#include "base/datetime/date_time.h"

#include "base/datetime/datetime_warning.h"
#include "base/datetime/utc_offset.h"

namespace vuri {

namespace {

constexpr std::int64_t kDayMicroseconds = ticks::kMicrosecondsPerDay;

// Midnight of a calendar date checked as the constructors from parts check
// it: parts that do not fit 16 bits are refused first, then the calendar's
// own range checks apply (years 1400..10000).
std::int64_t CheckedMidnight(int year, int month, int day, bool month_is_name) {
  if (static_cast<std::uint32_t>(year) > 65535) detail::ThrowDateLimitsFailure();
  if (year < 1400 || year > 10000) throw BadYear();
  if (month_is_name) {
    if (static_cast<std::uint32_t>(month) > 65535) detail::ThrowDateLimitsFailure();
    if (month < 1 || month > 12) throw BadMonth();
  } else if (month < 1 || month > 12) {
    detail::ThrowDateLimitsFailure();
  }
  if (static_cast<std::uint32_t>(day) > 65535) detail::ThrowDateLimitsFailure();
  detail::CheckCalendarDate(year, month, day);
  return static_cast<std::int64_t>(detail::DayNumberOf(year, month, day)) * kDayMicroseconds;
}

int DateTimeFractionBelowSecond(std::int64_t microseconds) {
  return static_cast<int>(microseconds % ticks::kMicrosecondsPerSecond);
}

std::int64_t DateAsTicks(const Date& date) {
  if (date.IsNotValid()) return ticks::kNotANumber;
  if (date.IsPosInfinity()) return ticks::kPosInfinity;
  if (date.IsNegInfinity()) return ticks::kNegInfinity;
  return static_cast<std::int64_t>(date.DayNumber()) * kDayMicroseconds;
}

std::int64_t Combine(const Date& date, const Time& time) {
  return ticks::Add(DateAsTicks(date), time.Ticks());
}

}  // namespace

constexpr std::int64_t kPosixEpoch = 210866803200000000LL;

const DateTime DATETIME_POS_INFINITY = DateTimeFromTicks(ticks::kPosInfinity);
const DateTime DATETIME_NEG_INFINITY = DateTimeFromTicks(ticks::kNegInfinity);
const DateTime DATETIME_NOT_A_DATETIME = DateTimeFromTicks(ticks::kNotANumber);
const DateTime DATETIME_MIN_POSSIBLE = DateTimeFromTicks(192879360000000000LL);
const DateTime DATETIME_MAX_POSSIBLE = DateTimeFromTicks(464269103999999999LL);
const DateTime POSIX_START_OF_EPOCH = DateTimeFromTicks(kPosixEpoch);

DateTime::DateTime(const vuri::Date& date) : value_(DateAsTicks(date)) {}

DateTime::DateTime(const vuri::Date& date, const vuri::Time& time) : value_(Combine(date, time)) {}

DateTime::DateTime(int year, int month, int day)
    : value_(CheckedMidnight(year, month, day, false)) {}

DateTime::DateTime(int year, vuri::MonthName month, int day)
    : value_(CheckedMidnight(year, month.int_value(), day, true)) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : value_(CheckedMidnight(year, month, day, false) +
             detail::CombineClockParts(hour, minute, second)) {}

DateTime::DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second)
    : value_(CheckedMidnight(year, month.int_value(), day, true) +
             detail::CombineClockParts(hour, minute, second)) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   int millisecond)
    : DateTime(year, month, day, hour, minute, second,
               FractionalSeconds(ticks::WrapMul32(millisecond, 1000))) {}

DateTime::DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second,
                   int millisecond)
    : DateTime(year, month, day, hour, minute, second,
               FractionalSeconds(ticks::WrapMul32(millisecond, 1000))) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   FractionalSeconds fraction) {
  const std::int64_t midnight = CheckedMidnight(year, month, day, false);
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(
                          hour, minute, second, DateTimeFractionBelowSecond(fraction.microseconds) * 1000);
}

DateTime::DateTime(int year, vuri::MonthName month, int day, int hour, int minute, int second,
                   FractionalSeconds fraction) {
  const std::int64_t midnight = CheckedMidnight(year, month.int_value(), day, true);
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(
                          hour, minute, second, DateTimeFractionBelowSecond(fraction.microseconds) * 1000);
}

vuri::Date DateTime::Date() const {
  if (IsNotValid()) return detail::DateFromDayNumber(kDateNotADate);
  if (IsPosInfinity()) return detail::DateFromDayNumber(kDatePosInfinity);
  if (IsNegInfinity()) return detail::DateFromDayNumber(kDateNegInfinity);
  const auto day_number = static_cast<std::uint32_t>(value_ / kDayMicroseconds);
  detail::BreakDown(day_number);
  return detail::DateFromDayNumber(day_number);
}

vuri::Time DateTime::Time() const {
  if (ticks::IsSpecial(value_)) return vuri::Time(detail::DurationFromTicks(value_));
  return vuri::Time(detail::DurationFromTicks(value_ % kDayMicroseconds));
}

namespace {

detail::YearMonthDay CheckedParts(std::int64_t value) {
  if (ticks::IsSpecial(value)) throw BadYear();
  return detail::BreakDown(static_cast<std::uint32_t>(value / kDayMicroseconds));
}

}  // namespace

int DateTime::Year() const {
  if (ticks::IsSpecial(value_)) return 0;
  const detail::YearMonthDay ymd =
      detail::UncheckedBreakDown(static_cast<std::uint32_t>(value_ / kDayMicroseconds));
  return ymd.year >= 1400 && ymd.year <= 10000 ? ymd.year : 0;
}

int DateTime::Month() const { return CheckedParts(value_).month; }

int DateTime::Day() const { return CheckedParts(value_).day; }

int DateTime::DayOfWeekNumber() const {
  const detail::YearMonthDay ymd = CheckedParts(value_);
  return detail::DayOfWeekOf(ymd.year, ymd.month, ymd.day);
}

DateTimeDelta DateTime::operator-(const DateTime& other) const {
  return DateTimeDelta(detail::DurationFromTicks(ticks::Sub(value_, other.value_)));
}

DateTime& DateTime::operator+=(const DateTimeDelta& delta) {
  value_ = detail::ShiftDateTime(value_, delta.TimeTicks(), delta.DayCount(), delta.Months(),
                                 delta.Years());
  return *this;
}

DateTime& DateTime::operator-=(const DateTimeDelta& delta) {
  value_ = detail::ShiftDateTimeBackward(value_, delta.TimeTicks(), delta.DayCount(),
                                         delta.Months(), delta.Years());
  return *this;
}

DateTime DateTime::operator+(const DateTimeDelta& delta) const {
  DateTime t(*this);
  return t += delta;
}

DateTime DateTime::operator-(const DateTimeDelta& delta) const {
  DateTime t(*this);
  return t -= delta;
}

DateTime DateTime::Now() {
  const std::int64_t utc = kPosixEpoch + detail::UtcClockMicroseconds();
  return FromTicks(ticks::Add(utc, UTCOffset().Ticks()));
}

std::int64_t DateTime::Timestamp(bool convert_to_utc) const {
  std::int64_t t = ticks::Sub(value_, kPosixEpoch);
  if (convert_to_utc) t = ticks::Sub(t, UTCOffset().Ticks());
  return t / 1000;
}

void DateTime::SetDate(const vuri::Date& date) { value_ = Combine(date, Time()); }

void DateTime::SetTime(const vuri::Time& time) { value_ = Combine(Date(), time); }

void DateTime::SetYear(int year) {
  const detail::YearMonthDay ymd = CheckedParts(value_);
  const std::int64_t midnight =
      static_cast<std::int64_t>(detail::MakeDate(year, ymd.month, ymd.day)) * kDayMicroseconds;
  value_ = midnight + value_ % kDayMicroseconds;
}

void DateTime::SetMonth(int month) {
  const detail::YearMonthDay ymd = CheckedParts(value_);
  const std::int64_t midnight =
      static_cast<std::int64_t>(detail::MakeDate(ymd.year, month, ymd.day)) * kDayMicroseconds;
  value_ = midnight + value_ % kDayMicroseconds;
}

void DateTime::SetDay(int day) {
  const detail::YearMonthDay ymd = CheckedParts(value_);
  const std::int64_t midnight =
      static_cast<std::int64_t>(detail::MakeDate(ymd.year, ymd.month, day)) * kDayMicroseconds;
  value_ = midnight + value_ % kDayMicroseconds;
}

namespace {

// The date rebuilt through the checked construction, as midnight.
std::int64_t RebuiltMidnight(std::int64_t value) {
  const detail::YearMonthDay ymd = CheckedParts(value);
  return static_cast<std::int64_t>(detail::MakeDate(ymd.year, ymd.month, ymd.day)) * kDayMicroseconds;
}

}  // namespace

void DateTime::SetHour(int hour) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(hour, t.Minute(), t.Second(),
                                                       t.Microsecond() * 1000);
}

void DateTime::SetMinute(int minute) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(t.Hour(), minute, t.Second(),
                                                       t.Microsecond() * 1000);
}

void DateTime::SetSecond(int second) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(t.Hour(), t.Minute(), second,
                                                       t.Microsecond() * 1000);
}

void DateTime::SetMillisecond(int millisecond) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayMilliseconds(t.Hour(), t.Minute(), t.Second(),
                                                        millisecond);
}

void DateTime::SetMicrosecond(int microsecond) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayMicroseconds(t.Hour(), t.Minute(), t.Second(),
                                                        microsecond);
}

void DateTime::SetNanosecond(int nanosecond) {
  const std::int64_t midnight = RebuiltMidnight(value_);
  const vuri::Time t = Time();
  value_ = midnight + detail::MakeTimeOfDayNanoseconds(t.Hour(), t.Minute(), t.Second(),
                                                       nanosecond);
}

}  // namespace vuri
