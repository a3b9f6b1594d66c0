#pragma once

// The process-wide logger: the global pipeline, per-thread pipelines with an
// optional filter, delivery of submitted records, flushing and shut-down at
// exit, and the registries through which modules add sinks to the default
// global pipeline.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/export.h"
#include "base/log/log_record.h"
#include "base/log/sink.h"

namespace vuri {
namespace log {

// Hands the record to the logger; an empty record is ignored. The caller's
// record is empty afterwards. Never throws.
VURI_EXPORT void Submit(LogRecord&& record) noexcept;
// Whether the configured level is not 0.
VURI_EXPORT bool IsEnabled() noexcept;
// After Shutdown no record gets data.
VURI_EXPORT void Shutdown() noexcept;
VURI_EXPORT bool IsShutdown() noexcept;

using RecordFilter = std::function<bool(const LogRecord&)>;
using ThreadPipelinePair = std::pair<std::shared_ptr<Pipeline>, RecordFilter>;

// Puts back the thread pipeline it saved when it ends (while active).
class VURI_EXPORT ThreadPipelineScope {
 public:
  explicit ThreadPipelineScope(ThreadPipelinePair pair) noexcept;
  ThreadPipelineScope(ThreadPipelineScope&& other) noexcept;
  ThreadPipelineScope(const ThreadPipelineScope&) = delete;
  ThreadPipelineScope& operator=(const ThreadPipelineScope&) = delete;
  ~ThreadPipelineScope();

  ThreadPipelinePair& Pair() noexcept { return pair_; }

 private:
  ThreadPipelinePair pair_;
  bool restore_ = true;
};

class VURI_EXPORT Logger {
 public:
  static Logger& Instance();

  // Delivers one record to the calling context's pipeline or the global one.
  void LogMessage(LogRecord record) noexcept;

  // Installs |pipeline| (null: an empty one) with the flag; returns the
  // previous global pipeline.
  std::shared_ptr<Pipeline> SetGlobalPipeline(std::shared_ptr<Pipeline> pipeline, bool set);
  void SetGlobalPipeline(Pipeline pipeline);
  std::shared_ptr<Pipeline> GetGlobalPipeline() const;
  // Builds and installs a new default global pipeline; throws (and keeps the
  // old pipeline) when it cannot be built.
  void ResetGlobalPipeline();
  bool IsGlobalPipelineSet() const;

  std::shared_ptr<Pipeline> SelectThreadPipeline(const LogRecord& record) const noexcept;
  void SetThreadPipeline(std::shared_ptr<Pipeline> pipeline, RecordFilter filter = RecordFilter());
  void SetThreadPipeline(Pipeline pipeline, RecordFilter filter = RecordFilter());
  // Installs the prefixed thread pipeline of CreatePrefixedThreadPipeline.
  void SwitchThreadPipeline(StringView prefix);
  ThreadPipelineScope SetThreadPipelineScoped(std::shared_ptr<Pipeline> pipeline,
                                              RecordFilter filter = RecordFilter());
  ThreadPipelineScope SetThreadPipelineScoped(Pipeline pipeline, RecordFilter filter = RecordFilter());
  ThreadPipelineScope SaveThreadPipeline();
  std::shared_ptr<Pipeline> GetThreadPipeline() const;
  ThreadPipelinePair GetThreadPipelineAndFilter() const;

  // Flushes the calling context's pipeline, then the global one.
  void Flush() noexcept;
  // Swaps in an empty global pipeline and flushes and releases the old one.
  void FlushOnExit() noexcept;
  // FlushOnExit, then Shutdown.
  static void LoggerQuickExit() noexcept;

 private:
  Logger();

  mutable std::recursive_mutex mutex_;
  std::shared_ptr<Pipeline> global_;
  bool global_set_ = false;
};

// A mutex and an ordered map from the registering object's address to a
// callback.
template <class Callback>
struct CallbackRegistry {
  std::mutex mutex;
  std::map<const void*, Callback> callbacks;
};

using ClearLogCallback = std::function<void()>;
using BuildSinkCallback = std::function<std::unique_ptr<Sink>()>;

VURI_EXPORT CallbackRegistry<ClearLogCallback>& ClearLogCallbacks();
VURI_EXPORT CallbackRegistry<BuildSinkCallback>& GetBuildSinkCallbacks();

// Registers a callback run when the logs are cleared, for its own lifetime.
class VURI_EXPORT RegClearLogCallback {
 public:
  explicit RegClearLogCallback(ClearLogCallback callback);
  ~RegClearLogCallback();
  RegClearLogCallback(const RegClearLogCallback&) = delete;
  RegClearLogCallback& operator=(const RegClearLogCallback&) = delete;
};

// Registers a callback whose sink the default global pipeline appends. When a
// registered callback goes, the logger gets an empty global pipeline, which
// destroys every sink the callback built.
class VURI_EXPORT RegBuildSinkCallback {
 public:
  explicit RegBuildSinkCallback(BuildSinkCallback callback);
  ~RegBuildSinkCallback();
  RegBuildSinkCallback(const RegBuildSinkCallback&) = delete;
  RegBuildSinkCallback& operator=(const RegBuildSinkCallback&) = delete;
};

// The logging thread initialisers (carry the thread pipeline and context to
// threads that a thread starts).
VURI_EXPORT std::function<void()> MakeThreadLoggingInit();
VURI_EXPORT std::function<void()> MakeThreadLoggingDeinit();

// Writes a record of |level| made of the concatenated |args|. Never throws.
template <class... Args>
void LogConcat(logging::LogLevel level, const Args&... args) noexcept {
  LogRecord record = MakeLogRecord(level, args...);
  if (!record.IsEmpty()) Submit(std::move(record));
}

// Writes a record of |level| whose message is the "%N%" template rendered
// with |args|. Never throws.
template <class... Args>
void LogFormat(logging::LogLevel level, StringView tmpl, const Args&... args) noexcept {
  LogRecord record = MakeFormattedLogRecord(level, tmpl, args...);
  if (!record.IsEmpty()) Submit(std::move(record));
}

}  // namespace log
}  // namespace vuri
