#include "base/datetime/calendar.h"

#include <string>

#include "base/datetime/datetime_warning.h"

namespace vuri {

namespace {

constexpr std::uint32_t kFirstPossibleDay = 2232400;  // 1400-01-01
constexpr std::uint32_t kLastPossibleDay = 5373484;   // 9999-12-31

const wchar_t kYearRangeTemplate[] = L"Значение года %1% выходит за границы диапазона [%2%..%3%]";
const wchar_t kBadDateTemplate[] = L"Некорректная дата %1%.%2%.%3%";
const wchar_t kShiftFailure[] = L"Значение даты выходит за границы допустимых значений";
const wchar_t kBadHourTemplate[] = L"Задано неверное время, час задан числом %1%";

}  // namespace

int DATE_MIN_YEAR = detail::UncheckedBreakDown(kFirstPossibleDay).year;
int DATE_MAX_YEAR = detail::UncheckedBreakDown(kLastPossibleDay).year;

BadYear::BadYear() : std::out_of_range("Year is out of valid range: 1400..10000") {}
BadYear::~BadYear() = default;
BadMonth::BadMonth() : std::out_of_range("Month number is out of range 1..12") {}
BadMonth::~BadMonth() = default;
BadDayOfMonth::BadDayOfMonth() : std::out_of_range("Day of month value is out of range 1..31") {}
BadDayOfMonth::BadDayOfMonth(const char* message) : std::out_of_range(message) {}
BadDayOfMonth::~BadDayOfMonth() = default;

namespace detail {

namespace {

// Moves a day number by k months; a last day of a month lands on the last day
// of the target month.
std::uint32_t ShiftMonths(std::uint32_t day_number, std::int32_t k) {
  const YearMonthDay ymd = BreakDown(day_number);
  const bool last_day = ymd.day == DaysInMonth(ymd.year, ymd.month);
  int month = ymd.month + k % 12;
  int carry = 0;
  if (month > 12) {
    month -= 12;
    carry = 1;
  } else if (month < 1) {
    month += 12;
    carry = -1;
  }
  const std::int64_t target_year = static_cast<std::int64_t>(ymd.year) + k / 12 + carry;
  if (target_year < 1400 || target_year > 10000) throw BadYear();
  const int year = static_cast<int>(target_year);
  const int month_length = DaysInMonth(year, month);
  const int day = last_day || ymd.day > month_length ? month_length : ymd.day;
  return DayNumberOf(year, month, day);
}

std::uint32_t SpecialDayNumber(std::int64_t days) {
  if (days == ticks::kPosInfinity) return kDatePosInfinity;
  if (days == ticks::kNegInfinity) return kDateNegInfinity;
  return kDateNotADate;
}

}  // namespace

void CheckCalendarDate(int year, int month, int day) {
  if (year < 1400 || year > 10000) throw BadYear();
  if (month < 1 || month > 12) throw BadMonth();
  if (day < 1 || day > 31) throw BadDayOfMonth();
  if (day > DaysInMonth(year, month)) throw BadDayOfMonth("Day of month is not valid for year");
}

YearMonthDay BreakDown(std::uint32_t day_number) {
  const YearMonthDay ymd = UncheckedBreakDown(day_number);
  CheckCalendarDate(ymd.year, ymd.month, ymd.day);
  return ymd;
}

void CheckDateYear(std::int64_t year) {
  if (year < DATE_MIN_YEAR || year > DATE_MAX_YEAR) {
    ThrowDateTimeWarning(32001, kYearRangeTemplate, year, std::int64_t{DATE_MIN_YEAR},
                         std::int64_t{DATE_MAX_YEAR});
  }
}

std::uint32_t MakeDate(int year, int month, int day) {
  CheckDateYear(year);
  if (static_cast<std::uint32_t>(month) >= 65536 || static_cast<std::uint32_t>(day) >= 65536) {
    ThrowDateLimitsFailure();
  }
  try {
    CheckCalendarDate(static_cast<std::uint16_t>(year), month, day);
  } catch (const std::out_of_range&) {
    ThrowDateTimeWarning(32001, kBadDateTemplate, static_cast<std::uint16_t>(day),
                         static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
  }
  return DayNumberOf(year, month, day);
}

std::uint32_t ShiftDate(std::uint32_t day_number, std::int64_t days, std::int32_t months,
                        std::int32_t years) {
  try {
    std::uint32_t n = ShiftMonths(day_number, ticks::WrapMul32(12, years));
    n = ShiftMonths(n, months);
    if (ticks::IsSpecial(days)) {
      n = SpecialDayNumber(days);
    } else {
      // Added in full: a day count that would wrap the 32-bit day number
      // round onto a valid date is out of range.
      const std::int64_t moved = static_cast<std::int64_t>(n) + days;
      if (days > 0xFFFFFFFFLL || days < -0xFFFFFFFFLL || moved < 0 || moved > 0xFFFFFFFFLL) {
        throw BadYear();
      }
      n = static_cast<std::uint32_t>(moved);
    }
    BreakDown(n);
    return n;
  } catch (const std::out_of_range&) {
    ThrowDateTimeWarning(32001, kShiftFailure);
  }
}

std::uint32_t ShiftDateBackward(std::uint32_t day_number, std::int64_t days,
                                std::int32_t months, std::int32_t years) {
  const auto negate32 = [](std::int32_t v) {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
  };
  return ShiftDate(day_number, ticks::Negate(days), negate32(months), negate32(years));
}

namespace {

std::int64_t ShiftDateTimeImpl(std::int64_t date_time, std::int64_t time, std::int64_t days,
                               std::int32_t months, std::int32_t years, bool backward) {
  std::uint32_t day_number;
  std::int64_t time_of_day = 0;
  if (ticks::IsSpecial(date_time)) {
    day_number = SpecialDayNumber(date_time);
  } else {
    const std::int64_t whole_days = date_time / ticks::kMicrosecondsPerDay;
    time_of_day = date_time % ticks::kMicrosecondsPerDay;
    const YearMonthDay ymd = BreakDown(static_cast<std::uint32_t>(whole_days));
    day_number = DayNumberOf(ymd.year, ymd.month, ymd.day);
  }
  const std::uint32_t shifted = backward ? ShiftDateBackward(day_number, days, months, years)
                                         : ShiftDate(day_number, days, months, years);
  const std::int64_t moved =
      static_cast<std::int64_t>(shifted) * ticks::kMicrosecondsPerDay + time_of_day;
  return backward ? ticks::Sub(moved, time) : ticks::Add(moved, time);
}

}  // namespace

std::int64_t ShiftDateTime(std::int64_t date_time, std::int64_t time, std::int64_t days,
                           std::int32_t months, std::int32_t years) {
  return ShiftDateTimeImpl(date_time, time, days, months, years, false);
}

std::int64_t ShiftDateTimeBackward(std::int64_t date_time, std::int64_t time,
                                   std::int64_t days, std::int32_t months,
                                   std::int32_t years) {
  return ShiftDateTimeImpl(date_time, time, days, months, years, true);
}

namespace {

std::int64_t MakeTimeOfDay(int hours, int minutes, int seconds, std::int64_t fraction_us) {
  if (static_cast<unsigned>(hours) >= 24) {
    ThrowDateTimeError(kBadHourTemplate, std::to_wstring(hours));
  }
  const bool negative = minutes < 0 || seconds < 0 || fraction_us < 0;
  const auto abs64 = [](std::int64_t v) { return v < 0 ? -v : v; };
  const std::int64_t total =
      (hours * std::int64_t{3600} + abs64(minutes) * 60 + abs64(seconds)) *
          ticks::kMicrosecondsPerSecond +
      abs64(fraction_us);
  return negative ? -total : total;
}

}  // namespace

std::int64_t MakeTimeOfDayMilliseconds(int hours, int minutes, int seconds, int milliseconds) {
  return MakeTimeOfDay(hours, minutes, seconds, ticks::WrapMul32(milliseconds, 1000));
}

std::int64_t MakeTimeOfDayMicroseconds(int hours, int minutes, int seconds, int microseconds) {
  return MakeTimeOfDay(hours, minutes, seconds, microseconds);
}

std::int64_t MakeTimeOfDayNanoseconds(int hours, int minutes, int seconds, int nanoseconds) {
  return MakeTimeOfDay(hours, minutes, seconds, nanoseconds / 1000);
}

}  // namespace detail
}  // namespace vuri
