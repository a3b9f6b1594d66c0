#include "base/datetime/utc_offset.h"

#include <sys/time.h>

#include <cstdio>
#include <cwchar>
#include <ctime>
#include <stdexcept>

#include "base/datetime/calendar.h"

namespace vuri {

namespace {

struct OffsetState {
  std::int64_t offset = 0;
  std::int16_t minutes = 0;
  wchar_t short_text[6] = L"+00";
  wchar_t long_text[7] = L"+00:00";
};

OffsetState g_offset;

void StoreOffset(std::int64_t offset) {
  g_offset.offset = offset;
  const std::int64_t hours = ticks::Low32(offset / ticks::kMicrosecondsPerHour);
  const std::int64_t minutes_in_hour =
      (offset / ticks::kMicrosecondsPerMinute) % 60;
  g_offset.minutes = static_cast<std::int16_t>(hours * 60 + minutes_in_hour);

  const std::uint64_t magnitude =
      offset < 0 ? 0 - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
  const unsigned h = static_cast<unsigned>(magnitude / ticks::kMicrosecondsPerHour);
  const unsigned m = static_cast<unsigned>(magnitude / ticks::kMicrosecondsPerMinute - h * 60);
  const wchar_t sign = g_offset.minutes < 0 ? L'-' : L'+';
  if (m != 0) {
    std::swprintf(g_offset.short_text, 6, L"%lc%02u%02u", sign, h % 100, m);
  } else {
    std::swprintf(g_offset.short_text, 6, L"%lc%02u", sign, h % 100);
  }
  std::swprintf(g_offset.long_text, 7, L"%lc%02u:%02u", sign, h % 100, m);
}

// Seconds since 1970-01-01 of a broken-down calendar time.
std::int64_t SecondsOf(const std::tm& tm) {
  const std::int64_t days =
      static_cast<std::int64_t>(detail::DayNumberOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)) -
      2440588;
  return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// The operating system's local offset at this moment.
std::int64_t InitialOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) {
    throw std::runtime_error("could not convert calendar time to UTC time");
  }
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw std::runtime_error("could not convert calendar time to local time");
  }
  return (SecondsOf(local) - SecondsOf(utc)) * ticks::kMicrosecondsPerSecond;
}

struct OffsetInitializer {
  OffsetInitializer() {
    StoreOffset(0);
    StoreOffset(InitialOffset());
  }
};

const OffsetInitializer g_offset_initializer;

}  // namespace

void SetUTCDifference(int hours) {
  StoreOffset(detail::TimeStepMicroseconds(hours, TimeSteps::Hours));
}

void SetUTCOffset(const TimeDelta& offset) { StoreOffset(offset.Ticks()); }

int UTCDifference() { return static_cast<int>(ticks::Low32(g_offset.offset / ticks::kMicrosecondsPerHour)); }

TimeDelta UTCOffset() { return TimeDelta(detail::DurationFromTicks(g_offset.offset)); }

boost::posix_time::time_duration UTCOffsetPosix() { return detail::DurationFromTicks(g_offset.offset); }

int UTCOffsetInMinutes() { return g_offset.minutes; }

StringView UTCOffsetStr() { return g_offset.short_text; }

StringView UTCOffsetStrWithMinutes() { return g_offset.long_text; }

namespace detail {

std::int64_t UtcClockMicroseconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<std::int64_t>(tv.tv_sec) * ticks::kMicrosecondsPerSecond + tv.tv_usec;
}

}  // namespace detail

Time Time::Now() {
  const std::int64_t utc = detail::UtcClockMicroseconds() % ticks::kMicrosecondsPerDay;
  std::int64_t t = ticks::Add(utc, g_offset.offset);
  if (!ticks::IsSpecial(t)) {
    t %= ticks::kMicrosecondsPerDay;
    if (t < 0) t += ticks::kMicrosecondsPerDay;
  }
  return Time(detail::DurationFromTicks(t));
}

}  // namespace vuri
