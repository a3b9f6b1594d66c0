#include "base/log/log_level.h"

#include <atomic>
#include <string>

#include "base/codecs/exception.h"
#include "base/log/log_clock.h"
#include "base/log/log_settings.h"

namespace vuri {
namespace logging {

const StringView LogLevelName<kLogOff>::Name = L"выключен";
const StringView LogLevelName<kLogMinimal>::Name = L"минимальный";
const StringView LogLevelName<kLogStandard>::Name = L"стандартный";
const StringView LogLevelName<kLogExtended>::Name = L"расширенный";
const StringView LogLevelName<kLogDebug>::Name = L"отладочный";

namespace {

// The configured level, 2 until the settings have been read.
std::atomic<std::int32_t> g_level{kLogStandard};
std::atomic<bool> g_level_ready{false};
std::atomic<std::uint64_t> g_counter{1};
// Set while this thread reads the settings: a record made meanwhile (the
// configuration reporting something) sees the level as it stands.
thread_local bool t_reading_level = false;

void ReadLevel() noexcept {
  if (t_reading_level) return;
  t_reading_level = true;
  LogLevel level = kLogStandard;
  try {
    const std::wstring text = log::CurrentLogSettings()->LevelText();
    if (!TryLogLevelParse(text, level)) level = kLogStandard;
  } catch (...) {
    level = kLogStandard;
  }
  g_level.store(level, std::memory_order_relaxed);
  log::detail::g_level_gate.store(level, std::memory_order_relaxed);
  t_reading_level = false;
}

// Reads the level at the first call. Later changes arrive through
// ReloadConfiguredLevel (the settings' configuration subscription, or a test
// that changed its settings).
void EnsureLevelRead() noexcept {
  if (g_level_ready.load(std::memory_order_acquire) || t_reading_level) return;
  ReadLevel();
  g_level_ready.store(true, std::memory_order_release);
}

}  // namespace

void ReloadConfiguredLevel() noexcept {
  EnsureLevelRead();
  ReadLevel();
}

bool TryLogLevelParse(StringView text, LogLevel& level) noexcept {
  const StringView trimmed = text.trimmed();
  const StringView names[] = {LogLevelName<kLogOff>::Name, LogLevelName<kLogMinimal>::Name,
                              LogLevelName<kLogStandard>::Name, LogLevelName<kLogExtended>::Name,
                              LogLevelName<kLogDebug>::Name};
  for (int i = 0; i < 5; ++i) {
    if (trimmed.icompare_to(names[i]) == 0) {
      level = static_cast<LogLevel>(i);
      return true;
    }
  }
  return false;
}

LogLevel LogLevelParse(StringView text) {
  LogLevel level = kLogStandard;
  if (!TryLogLevelParse(text, level)) throw Exception(L"Ошибка разбора уровня логирования");
  return level;
}

std::int64_t Rdtsc() noexcept { return log::CurrentLogClock().MonotonicReading(); }

std::uint64_t ContinuoslyIncreasingCounterValue() noexcept {
  return g_counter.fetch_add(1, std::memory_order_relaxed);
}

Logger& Logger::Instance() {
  static Logger logger;
  return logger;
}

LogLevel Logger::Level() noexcept {
  EnsureLevelRead();
  return static_cast<LogLevel>(g_level.load(std::memory_order_relaxed));
}

std::pair<std::int64_t, std::int64_t> Logger::Now() noexcept {
  const std::int64_t now = log::LocalNowMicros();
  return {now, Rdtsc()};
}

}  // namespace logging

namespace log {

logging::LogLevel Level() noexcept { return logging::Logger::Level(); }

namespace detail {
namespace {

// Answers from the configured level alone.
class DefaultLogLevelChecker final : public ILogLevelChecker {
 public:
  bool IsLevelEnabled(logging::LogLevel level, const ThreadContext*) const override {
    return level != logging::kLogOff && logging::Logger::Level() >= level;
  }
  void OnLogMessage(LogRecord&) const override {}
};

}  // namespace

ILogLevelChecker::~ILogLevelChecker() = default;

Factory::AbstractFactory g_log_level_checker_factory;
std::atomic<Factory::FactoryItem*> g_default_level_checker_item{nullptr};
std::atomic<std::int32_t> g_level_gate{logging::kLogDebug};

Factory::AbstractFactory& GetLogLevelCheckerFactory() {
  static Factory::TemplateItem<ILogLevelChecker, DefaultLogLevelChecker, true>* item = [] {
    auto* made = new Factory::TemplateItem<ILogLevelChecker, DefaultLogLevelChecker, true>(
        g_log_level_checker_factory);
    g_default_level_checker_item.store(made, std::memory_order_relaxed);
    return made;
  }();
  (void)item;
  return g_log_level_checker_factory;
}

const ILogLevelChecker* CurrentLogLevelChecker() noexcept {
  return Factory::GetInstance<ILogLevelChecker>(GetLogLevelCheckerFactory());
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
