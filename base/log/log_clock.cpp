#include "base/log/log_clock.h"

#include <cstdio>
#include <ctime>

#include <atomic>
#include <mutex>

namespace vuri {
namespace log {
namespace {

// The system clock: CLOCK_REALTIME, the offset of the local zone at the first
// call, and CLOCK_MONOTONIC packed as seconds and nanoseconds.
class SystemLogClock final : public LogClock {
 public:
  std::int64_t UtcMicroseconds() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }
  int UtcOffsetMinutes() const override {
    static const int offset = [] {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      ::localtime_r(&now, &local);
      return static_cast<int>(local.tm_gmtoff / 60);
    }();
    return offset;
  }
  std::int64_t MonotonicReading() const override {
    timespec ts{};
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return (static_cast<std::int64_t>(ts.tv_sec & 0x7FFFFFFF) << 32) |
           static_cast<std::int64_t>(ts.tv_nsec);
  }
};

const SystemLogClock& SystemClock() {
  static const SystemLogClock* clock = new SystemLogClock();
  return *clock;
}

std::atomic<const LogClock*> g_clock{nullptr};

// The installed clock's owner; never destroyed, so that the clock outlives
// every static object that might log at exit.
std::mutex& ClockMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<const LogClock>& InstalledClock() {
  static auto* clock = new std::shared_ptr<const LogClock>();
  return *clock;
}

}  // namespace

LogClock::~LogClock() = default;

const LogClock& CurrentLogClock() noexcept {
  const LogClock* clock = g_clock.load(std::memory_order_acquire);
  return clock ? *clock : SystemClock();
}

void SetLogClock(std::shared_ptr<const LogClock> clock) noexcept {
  std::shared_ptr<const LogClock> previous;
  std::lock_guard<std::mutex> lock(ClockMutex());
  g_clock.store(clock.get(), std::memory_order_release);
  previous.swap(InstalledClock());
  InstalledClock() = std::move(clock);
}

std::int64_t DaysFromCivil(int y, int m, int d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilTime BreakDownLocalTime(std::int64_t local_micros) noexcept {
  CivilTime t;
  if (local_micros == kNotATime) return t;
  std::int64_t days = local_micros / 86400000000LL;
  std::int64_t rest = local_micros % 86400000000LL;
  if (rest < 0) {
    rest += 86400000000LL;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  const std::int64_t seconds = rest / 1000000;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.microsecond = static_cast<int>(rest % 1000000);
  return t;
}

std::int64_t LocalMidnight(int year, int month, int day) noexcept {
  return DaysFromCivil(year, month, day) * 86400000000LL;
}

bool IsValidCivilDate(int year, int month, int day) noexcept {
  if (year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int limit = (month == 2 && leap) ? 29 : kDays[month - 1];
  return day <= limit;
}

bool ParseCompactDate(const std::string& text, std::int64_t& days) noexcept {
  if (text.size() != 8) return false;
  int value[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < widths[part]; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') return false;
      value[part] = value[part] * 10 + (text[at] - '0');
    }
  }
  if (!IsValidCivilDate(value[0], value[1], value[2])) return false;
  days = DaysFromCivil(value[0], value[1], value[2]);
  return true;
}

std::string CompactDate(std::int64_t days) {
  const CivilTime t = BreakDownLocalTime(days * 86400000000LL);
  char text[32];
  std::snprintf(text, sizeof(text), "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

DateTime LocalDateTimeOf(std::int64_t local_micros) noexcept {
  if (local_micros == kNotATime) return DateTime();
  return DateTimeFromTicks(POSIX_START_OF_EPOCH.Ticks() + local_micros);
}

std::int64_t LocalMicrosOf(const DateTime& time) noexcept {
  if (ticks::IsSpecial(time.Ticks())) return kNotATime;
  return time.Ticks() - POSIX_START_OF_EPOCH.Ticks();
}

std::int64_t LocalNowMicros() noexcept {
  const LogClock& clock = CurrentLogClock();
  return clock.UtcMicroseconds() + static_cast<std::int64_t>(clock.UtcOffsetMinutes()) * 60000000LL;
}

}  // namespace log
}  // namespace vuri
