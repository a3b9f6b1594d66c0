#pragma once

// Log levels, the configured level and the replaceable level checker that
// decides whether a record of a level is made at all.

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/export.h"
#include "base/methods/factory.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace log {
class LogRecord;
class ThreadContext;
}  // namespace log

namespace logging {

// The level scale: a record of level l is made when l is not 0 and the
// configured level is at least l.
enum LogLevel : std::int32_t {
  kLogOff = 0,       // "выключен"
  kLogMinimal = 1,   // "минимальный"
  kLogStandard = 2,  // "стандартный"
  kLogExtended = 3,  // "расширенный"
  kLogDebug = 4,     // "отладочный"
};

// The name of each level as LogLevelName<L>::Name.
template <LogLevel L>
struct LogLevelName;
template <>
struct LogLevelName<kLogOff> {
  static VURI_EXPORT const StringView Name;
};
template <>
struct LogLevelName<kLogMinimal> {
  static VURI_EXPORT const StringView Name;
};
template <>
struct LogLevelName<kLogStandard> {
  static VURI_EXPORT const StringView Name;
};
template <>
struct LogLevelName<kLogExtended> {
  static VURI_EXPORT const StringView Name;
};
template <>
struct LogLevelName<kLogDebug> {
  static VURI_EXPORT const StringView Name;
};

// Trims |text| and compares it without regard to case with the five names;
// on a match stores the level and answers true, else leaves |level| alone.
VURI_EXPORT bool TryLogLevelParse(StringView text, LogLevel& level) noexcept;
// The level named by |text|; throws vuri::Exception "Ошибка разбора уровня
// логирования" for any other text.
VURI_EXPORT LogLevel LogLevelParse(StringView text);

// The monotonic reading of every log time stamp: seconds (31 bits) in the
// high half, nanoseconds in the low 32 bits; 0 when the clock fails.
VURI_EXPORT std::int64_t Rdtsc() noexcept;
// A process-wide counter starting at 1; each call returns it and counts on.
VURI_EXPORT std::uint64_t ContinuoslyIncreasingCounterValue() noexcept;

// The older interface's logger: static members only.
class VURI_EXPORT Logger {
 public:
  static Logger& Instance();
  // The configured level: read from the settings at the first call and again
  // whenever they change; one atomic load afterwards. Unknown texts give 2.
  static LogLevel Level() noexcept;
  // The local wall-clock time (microseconds, see log_clock.h) and Rdtsc().
  static std::pair<std::int64_t, std::int64_t> Now() noexcept;

 private:
  Logger() = default;
};

}  // namespace logging

namespace log {

// Same as logging::Logger::Level().
VURI_EXPORT logging::LogLevel Level() noexcept;

namespace detail {

// Decides which records are made. Registered through the factory of
// GetLogLevelCheckerFactory(); the newest registered checker is used.
// Called from every thread at once.
class VURI_EXPORT ILogLevelChecker : public Factory::BaseFactoryObject<ILogLevelChecker> {
 public:
  ~ILogLevelChecker() override;
  virtual bool IsLevelEnabled(logging::LogLevel level, const ThreadContext* context) const = 0;
  // Called by the logger with every record it delivers, before any pipeline.
  virtual void OnLogMessage(LogRecord& record) const = 0;
};

VURI_EXPORT Factory::AbstractFactory& GetLogLevelCheckerFactory();
// The checker in use (never null while the library is loaded).
VURI_EXPORT const ILogLevelChecker* CurrentLogLevelChecker() noexcept;

// What the inline level test below reads: the checker factory (constant
// initialised, so it exists before any code runs), the item of the default
// checker once it is registered, and the configured level once it was read
// (the most detailed level until then).
VURI_EXPORT extern Factory::AbstractFactory g_log_level_checker_factory;
VURI_EXPORT extern std::atomic<Factory::FactoryItem*> g_default_level_checker_item;
VURI_EXPORT extern std::atomic<std::int32_t> g_level_gate;

// True when a record of |level| is certainly not made: the default checker
// is in use and the configured level is below |level|. A false answer decides
// nothing; the full check (LogRecord::CheckLevel) follows. Lets a call whose
// level is off cost a few loads.
inline bool IsLevelSurelyOff(logging::LogLevel level) noexcept {
  return level > g_level_gate.load(std::memory_order_relaxed) &&
         g_log_level_checker_factory.Current() == g_default_level_checker_item.load(std::memory_order_relaxed);
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
