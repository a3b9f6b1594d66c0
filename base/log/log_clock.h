#pragma once

// The clock of logging: the wall-clock time, the process UTC offset and the
// monotonic reading that every log time stamp takes. Tests install a clock of
// their own (midnight rollover, rotation, ages of day folders) instead of
// waiting for real time to pass.

#include <cstdint>
#include <memory>
#include <string>

#include "base/datetime/date_time.h"
#include "base/export.h"

namespace vuri {
namespace log {

// Source of the current time for logging. Implementations are called from
// every thread that logs and must be thread-safe.
class VURI_EXPORT LogClock {
 public:
  virtual ~LogClock();
  // Microseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t UtcMicroseconds() const = 0;
  // The process UTC offset in minutes (local = UTC + offset).
  virtual int UtcOffsetMinutes() const = 0;
  // The monotonic reading: seconds (31 bits) in the high half, nanoseconds in
  // the low 32 bits; 0 when the clock cannot be read.
  virtual std::int64_t MonotonicReading() const = 0;
};

// The clock in use: the system clock unless a test installed another one.
VURI_EXPORT const LogClock& CurrentLogClock() noexcept;
// Installs |clock|, or the system clock again when null. Logging shares the
// ownership of the clock it uses and never lets it go before it is replaced,
// so an installed clock lives through the end of the process, the static
// destructors and the exit-time flush of the logs included. The clock that
// is replaced may be destroyed at once: call this at start-up or in tests,
// while no other thread logs.
VURI_EXPORT void SetLogClock(std::shared_ptr<const LogClock> clock) noexcept;

// Local wall-clock microseconds since 1970-01-01 00:00 (local), the form in
// which log time stamps keep their time.
constexpr std::int64_t kNotATime = INT64_MIN;

// Calendar parts of a local time.
struct CivilTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// The calendar parts of |local_micros| (kNotATime gives all zero).
VURI_EXPORT CivilTime BreakDownLocalTime(std::int64_t local_micros) noexcept;
// Local microseconds of midnight of the given date (proleptic Gregorian).
VURI_EXPORT std::int64_t LocalMidnight(int year, int month, int day) noexcept;
// Days since 1970-01-01 of a date; the inverse of the date part above.
VURI_EXPORT std::int64_t DaysFromCivil(int year, int month, int day) noexcept;
// Whether year/month/day is a real calendar date within years 1400..9999.
VURI_EXPORT bool IsValidCivilDate(int year, int month, int day) noexcept;

// Day folders and archives are named by their date as "YYYYMMDD". The day
// number (days since 1970-01-01) of such a name: exactly eight digits that
// form a real date within years 1400..9999. Never logs: it runs while a log
// file is locked.
VURI_EXPORT bool ParseCompactDate(const std::string& text, std::int64_t& days) noexcept;
// The "YYYYMMDD" name of a day number.
VURI_EXPORT std::string CompactDate(std::int64_t days);

// The date-time value of local microseconds (kNotATime: not-a-date-time),
// and back (a special value gives kNotATime).
VURI_EXPORT DateTime LocalDateTimeOf(std::int64_t local_micros) noexcept;
VURI_EXPORT std::int64_t LocalMicrosOf(const DateTime& time) noexcept;

// The current local time in microseconds from the clock in use.
VURI_EXPORT std::int64_t LocalNowMicros() noexcept;

}  // namespace log
}  // namespace vuri
