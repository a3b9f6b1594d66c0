#include "base/log/logger.h"

#include <atomic>
#include <cstdlib>

#include "base/datetime/date_time.h"
#include "base/http/statistics.h"
#include "base/log/default_pipelines.h"
#include "base/log/log_platform.h"
#include "base/methods/context_storage.h"
#include "base/methods/thread_initializer.h"

namespace vuri {
namespace detail {
// Defined with the library's load (base/library.cpp).
void WriteLoadNotices() noexcept;
}  // namespace detail

namespace log {
namespace {

std::atomic<bool> g_shutdown{false};

ContextSpecificPtr<ThreadPipelinePair>& ThreadPipelineSlot() {
  static auto* slot = new ContextSpecificPtr<ThreadPipelinePair>();
  return *slot;
}

using InitState = std::pair<ThreadContextScope, ThreadPipelineScope>;

ContextSpecificPtr<InitState>& InitSlot() {
  static auto* slot = new ContextSpecificPtr<InitState>();
  return *slot;
}

void ExitHandler() { Logger::LoggerQuickExit(); }

}  // namespace

void Submit(LogRecord&& record) noexcept {
  if (record.IsEmpty()) return;
  LogRecord local(std::move(record));
  Logger::Instance().LogMessage(std::move(local));
}

bool IsEnabled() noexcept { return logging::Logger::Level() != logging::kLogOff; }
void Shutdown() noexcept { g_shutdown.store(true, std::memory_order_release); }
bool IsShutdown() noexcept { return g_shutdown.load(std::memory_order_acquire); }

// ---- ThreadPipelineScope ---------------------------------------------------

ThreadPipelineScope::ThreadPipelineScope(ThreadPipelinePair pair) noexcept : pair_(std::move(pair)) {}

ThreadPipelineScope::ThreadPipelineScope(ThreadPipelineScope&& other) noexcept
    : pair_(std::move(other.pair_)), restore_(other.restore_) {
  other.restore_ = false;
}

ThreadPipelineScope::~ThreadPipelineScope() {
  if (!restore_) return;
  try {
    ThreadPipelinePair& slot = ThreadPipelineSlot().GetOrCreate();
    ThreadPipelinePair old(std::move(slot));
    slot = std::move(pair_);
  } catch (...) {
  }
}

// ---- Logger ------------------------------------------------------------------

Logger& Logger::Instance() {
  static Logger* logger = new Logger();
  // What the library could not set up at load is logged once, now that
  // logging is up; a flag, not a static initialiser, since the notices are
  // themselves logged through this function.
  static std::atomic<bool> notices_written{false};
  if (!notices_written.load(std::memory_order_acquire) && !notices_written.exchange(true)) {
    vuri::detail::WriteLoadNotices();
  }
  return *logger;
}

Logger::Logger() : global_(std::make_shared<Pipeline>()) {
  try {
    ResetGlobalPipeline();
  } catch (...) {
    // The empty pipeline stays; a later ResetGlobalPipeline may succeed.
  }
  std::atexit(&ExitHandler);
}

void Logger::LogMessage(LogRecord record) noexcept {
  if (record.IsEmpty()) return;
  try {
    const int type = record.MessageType();
    if (type == kMessageWarning || type == kMessageError) {
      const LogTimestamp stamp = record.Timestamp();
      stats::StatisticUnit unit(stats::StatisticUnitType::LogMessage, stamp.Time, stamp.UtcOffset, 0);
      unit.code = type == kMessageWarning
                      ? 1
                      : 2 + 2 * static_cast<int>(record.IsFatalError()) +
                            static_cast<int>(record.IsExternalAccessError());
      const ImmutablePtr<ThreadContext>& context = record.GetThreadContext();
      unit.key = context ? context->ContextId : 0;
      stats::AddUnit(unit);
    }
    if (const detail::ILogLevelChecker* checker = detail::CurrentLogLevelChecker()) {
      checker->OnLogMessage(record);
    }
    std::shared_ptr<Pipeline> pipeline = SelectThreadPipeline(record);
    if (pipeline) pipeline->Send(std::move(record));
  } catch (...) {
  }
}

std::shared_ptr<Pipeline> Logger::SetGlobalPipeline(std::shared_ptr<Pipeline> pipeline, bool set) {
  if (!pipeline) pipeline = std::make_shared<Pipeline>();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::swap(global_, pipeline);
  global_set_ = set;
  return pipeline;
}

void Logger::SetGlobalPipeline(Pipeline pipeline) {
  std::shared_ptr<Pipeline> old = SetGlobalPipeline(std::make_shared<Pipeline>(std::move(pipeline)), true);
  old.reset();
}

std::shared_ptr<Pipeline> Logger::GetGlobalPipeline() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return global_;
}

void Logger::ResetGlobalPipeline() {
  std::shared_ptr<Pipeline> fresh = CreateDefaultGlobalPipeline();
  std::shared_ptr<Pipeline> old = SetGlobalPipeline(std::move(fresh), false);
  old.reset();
}

bool Logger::IsGlobalPipelineSet() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return global_set_;
}

std::shared_ptr<Pipeline> Logger::SelectThreadPipeline(const LogRecord& record) const noexcept {
  try {
    if (ThreadPipelinePair* slot = ThreadPipelineSlot().get()) {
      if (slot->first) {
        bool accepted = true;
        if (slot->second) {
          try {
            accepted = slot->second(record);
          } catch (...) {
            accepted = false;
          }
        }
        if (accepted) return slot->first;
      }
    }
  } catch (...) {
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return global_;
}

void Logger::SetThreadPipeline(std::shared_ptr<Pipeline> pipeline, RecordFilter filter) {
  ThreadPipelinePair& slot = ThreadPipelineSlot().GetOrCreate();
  ThreadPipelinePair old(std::move(slot));
  slot = ThreadPipelinePair(std::move(pipeline), std::move(filter));
}

void Logger::SetThreadPipeline(Pipeline pipeline, RecordFilter filter) {
  SetThreadPipeline(std::make_shared<Pipeline>(std::move(pipeline)), std::move(filter));
}

void Logger::SwitchThreadPipeline(StringView prefix) {
  SetThreadPipeline(CreatePrefixedThreadPipeline(prefix), RecordFilter());
}

ThreadPipelineScope Logger::SetThreadPipelineScoped(std::shared_ptr<Pipeline> pipeline,
                                                    RecordFilter filter) {
  ThreadPipelineScope scope(ThreadPipelinePair(std::move(pipeline), std::move(filter)));
  ThreadPipelinePair& slot = ThreadPipelineSlot().GetOrCreate();
  std::swap(scope.Pair().first, slot.first);
  std::swap(scope.Pair().second, slot.second);
  return scope;
}

ThreadPipelineScope Logger::SetThreadPipelineScoped(Pipeline pipeline, RecordFilter filter) {
  return SetThreadPipelineScoped(std::make_shared<Pipeline>(std::move(pipeline)), std::move(filter));
}

ThreadPipelineScope Logger::SaveThreadPipeline() { return ThreadPipelineScope(GetThreadPipelineAndFilter()); }

std::shared_ptr<Pipeline> Logger::GetThreadPipeline() const {
  ThreadPipelinePair* slot = ThreadPipelineSlot().get();
  return slot ? slot->first : nullptr;
}

ThreadPipelinePair Logger::GetThreadPipelineAndFilter() const {
  ThreadPipelinePair* slot = ThreadPipelineSlot().get();
  return slot ? *slot : ThreadPipelinePair();
}

void Logger::Flush() noexcept {
  try {
    if (std::shared_ptr<Pipeline> own = GetThreadPipeline()) own->Flush();
    std::shared_ptr<Pipeline> global = GetGlobalPipeline();
    if (global) global->Flush();
  } catch (...) {
  }
}

void Logger::FlushOnExit() noexcept {
  try {
    std::shared_ptr<Pipeline> old;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      old = std::make_shared<Pipeline>();
      std::swap(global_, old);
      global_set_ = false;
    }
    if (old) old->Flush();
  } catch (...) {
  }
}

void Logger::LoggerQuickExit() noexcept {
  Instance().FlushOnExit();
  Shutdown();
}

// ---- Callback registries -----------------------------------------------------

CallbackRegistry<ClearLogCallback>& ClearLogCallbacks() {
  static auto* registry = new CallbackRegistry<ClearLogCallback>();
  return *registry;
}

CallbackRegistry<BuildSinkCallback>& GetBuildSinkCallbacks() {
  static auto* registry = new CallbackRegistry<BuildSinkCallback>();
  return *registry;
}

RegClearLogCallback::RegClearLogCallback(ClearLogCallback callback) {
  if (!callback) return;
  auto& registry = ClearLogCallbacks();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.callbacks.emplace(this, std::move(callback));
}

RegClearLogCallback::~RegClearLogCallback() {
  auto& registry = ClearLogCallbacks();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.callbacks.erase(this);
}

RegBuildSinkCallback::RegBuildSinkCallback(BuildSinkCallback callback) {
  if (!callback) return;
  auto& registry = GetBuildSinkCallbacks();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.callbacks.emplace(this, std::move(callback));
}

RegBuildSinkCallback::~RegBuildSinkCallback() {
  bool removed = false;
  {
    auto& registry = GetBuildSinkCallbacks();
    std::lock_guard<std::mutex> lock(registry.mutex);
    removed = registry.callbacks.erase(this) != 0;
  }
  if (removed) {
    try {
      Logger::Instance().SetGlobalPipeline(Pipeline());
    } catch (...) {
    }
  }
}

// ---- Thread initialisers -------------------------------------------------------

std::function<void()> MakeThreadLoggingInit() {
  Logger& logger = Logger::Instance();
  auto pair = std::make_shared<ThreadPipelinePair>(logger.GetThreadPipelineAndFilter());
  ImmutablePtr<ThreadContext> captured = ThreadContext::Get();
  return [pair, captured]() {
    std::unique_ptr<ThreadContext> context = ThreadContext::Clone(captured);
    context->ThreadId = detail::CurrentThreadId();
    detail::AssignText(context->ThreadName, detail::CurrentThreadName());
    ImmutablePtr<ThreadContext> current = ThreadContext::Get();
    context->ThreadNumber = (current && current->ThreadNumber != 0)
                                ? current->ThreadNumber
                                : static_cast<std::int64_t>(logging::ContinuoslyIncreasingCounterValue());
    ThreadContextScope context_scope =
        ThreadContext::SetScoped(ImmutablePtr<ThreadContext>(std::move(context)));
    ThreadPipelinePair moved(std::move(*pair));
    ThreadPipelineScope pipeline_scope =
        Logger::Instance().SetThreadPipelineScoped(std::move(moved.first), std::move(moved.second));
    InitSlot().reset(new InitState(std::move(context_scope), std::move(pipeline_scope)));
  };
}

std::function<void()> MakeThreadLoggingDeinit() {
  return []() {
    // Destroying the pair ends the pipeline scope first, then the context scope.
    if (InitSlot().get() != nullptr) InitSlot().reset();
  };
}

namespace {

// Created at load: the logger with its default pipeline, and the logging
// thread initialisers.
struct LoggingStartup {
  LoggingStartup() {
    detail::StaticPackAllocator::Init();
    Logger::Instance();
  }
} g_startup;

ThreadInitializer::Registrator g_thread_logging(&MakeThreadLoggingInit, &MakeThreadLoggingDeinit);

}  // namespace
}  // namespace log
}  // namespace vuri
