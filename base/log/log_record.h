#pragma once

// Log records: one message with its level, time stamp, message type, extras
// and the two contexts current when it was made. LogRecord is a move-only
// handle to a data block taken from a process-wide pool. A record whose level
// is not enabled, or made after logging shut down, is empty: every operation
// on it does nothing and every query answers the neutral value.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <boost/optional.hpp>

#include "base/datetime/date_time.h"
#include "base/export.h"
#include "base/log/log_context.h"
#include "base/log/log_level.h"
#include "base/strings/allocator.h"
#include "base/strings/format.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace log {

// When a record happened. Time is the local wall-clock time (UTC plus the
// process UTC offset) with microsecond resolution, not-a-date-time when
// unset; Monotonic the packed monotonic reading (0 when unset); UtcOffset
// the process UTC offset in minutes at the moment of stamping.
struct VURI_EXPORT LogTimestamp {
  DateTime Time;
  std::int64_t Monotonic = 0;
  std::int16_t UtcOffset = 0;

  static LogTimestamp Now() noexcept;
};

// How long a logged operation took.
struct LogDuration {
  std::int64_t Milliseconds = 0;
  std::int64_t Monotonic = 0;
};

// Message types that sinks filter on.
enum MessageType : std::int32_t {
  kMessageInfo = 0,
  kMessageWarning = 1,
  kMessageError = 2,
  kMessageClient = 3,
  kMessageInvoke = 4,
  kMessageConsole = 5,
};

// "INFO", "WARNING", "ERROR", "CLIENT", "INVOKE", "CONSOLE", else "OTHER".
VURI_EXPORT StringView MessageTypeToString(int type) noexcept;

namespace detail {

// The process-wide pool of record memory: 256 KiB packs carved front to
// back, blocks of 64 KiB and more allocated on their own. Thread-safe.
class VURI_EXPORT StaticPackAllocator {
 public:
  static constexpr std::size_t kPackSize = 262144;
  static constexpr std::size_t kPackUsable = kPackSize - 8;
  static constexpr std::size_t kDirectThreshold = 65536;
  static constexpr std::size_t kIdlePacks = 8;

  static void Init();
  static void* Allocate(std::size_t n);
  static void Deallocate(void* p) noexcept;
  static std::size_t MaxSize() noexcept { return std::numeric_limits<std::size_t>::max(); }
  // Frees the idle packs.
  static void Cleanup() noexcept;

  // Observers for tests.
  static std::size_t IdlePackCount() noexcept;
  static std::size_t CurrentOffset() noexcept;
  static const void* CurrentPack() noexcept;
  // The pack a block of the pool belongs to (null for a direct block).
  static const void* PackOf(const void* p) noexcept;
  // The header word of a block.
  static std::uint64_t HeaderOf(const void* p) noexcept;
};

// A standard allocator over the pool, for the texts of records.
template <class T>
struct PackStdAllocator {
  using value_type = T;
  PackStdAllocator() noexcept = default;
  template <class U>
  PackStdAllocator(const PackStdAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(std::size_t n) { return static_cast<T*>(StaticPackAllocator::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { StaticPackAllocator::Deallocate(p); }
  std::size_t max_size() const noexcept { return StaticPackAllocator::MaxSize() / sizeof(T); }
  template <class U>
  bool operator==(const PackStdAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const PackStdAllocator<U>&) const noexcept { return false; }
};

using PoolString = std::basic_string<wchar_t, std::char_traits<wchar_t>, PackStdAllocator<wchar_t>>;

struct LogRecordData {
  ImmutablePtr<log::GlobalContext> GlobalContext;
  ImmutablePtr<log::ThreadContext> ThreadContext;
  PoolString Message;
  PoolString UserMessage;
  LogTimestamp Timestamp;
  std::uint64_t MemoryUsage = 0;
  boost::optional<LogDuration> ExecPeriod;
  boost::optional<std::int16_t> ResponseStatus;
  std::int32_t MessageType = 0;
  std::int32_t LogRecordType = 0;
  logging::LogLevel LogLevel = logging::kLogOff;
  bool TaskFinished = false;
  bool FatalError = false;
  bool ExternalAccessError = false;
  bool BypassTimeLimit = false;
};

struct VURI_EXPORT LogRecordDataDeleter {
  void operator()(LogRecordData* data) const noexcept;
};

using LogRecordDataPtr = std::unique_ptr<LogRecordData, LogRecordDataDeleter>;

// One argument of a concatenated message.
class LogArgument {
 public:
  virtual void Write(const Allocator<wchar_t>& a) const = 0;

 protected:
  ~LogArgument() = default;
};

template <class T>
class LogArgumentOf final : public LogArgument {
 public:
  explicit LogArgumentOf(const T& value) noexcept : value_(value) {}
  void Write(const Allocator<wchar_t>& a) const override { Stringify<T>::ToString(a, value_); }

 private:
  const T& value_;
};

template <std::size_t N>
class LogArgumentOf<wchar_t[N]> final : public LogArgument {
 public:
  explicit LogArgumentOf(const wchar_t (&value)[N]) noexcept : value_(value) {}
  void Write(const Allocator<wchar_t>& a) const override { Stringify<const wchar_t*>::ToString(a, value_); }

 private:
  const wchar_t* value_;
};

template <std::size_t N>
std::uint64_t LengthHint(const wchar_t (&)[N]) noexcept {
  return N - 1;
}
inline std::uint64_t LengthHint(StringView s) noexcept { return s.size(); }
inline std::uint64_t LengthHint(const std::wstring& s) noexcept { return s.size(); }
inline std::uint64_t LengthHint(const wchar_t* s) noexcept { return s ? std::char_traits<wchar_t>::length(s) : 0; }
template <class T>
std::uint64_t LengthHint(const T&) noexcept {
  return 0;
}

}  // namespace detail

// The record handle.
class VURI_EXPORT LogRecord {
 public:
  LogRecord() noexcept = default;
  // A record of |level| when logging runs and the level is enabled; else empty.
  explicit LogRecord(logging::LogLevel level) noexcept;
  explicit LogRecord(detail::LogRecordDataPtr data) noexcept : data_(std::move(data)) {}
  LogRecord(LogRecord&&) noexcept = default;
  LogRecord& operator=(LogRecord&&) noexcept = default;
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;
  ~LogRecord() = default;

  static LogRecord Create(logging::LogLevel level, const LogTimestamp& timestamp, StringView message) noexcept;
  static LogRecord Create(logging::LogLevel level, StringView message) noexcept;
  // A record with no contexts and defaults, without any level or shutdown check.
  static LogRecord CreateEmpty();
  static bool CheckLevel(logging::LogLevel level) noexcept;

  LogRecord Clone() const;
  bool IsEmpty() const noexcept { return !data_; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }

  // Message building; none of them throws except as stated in the header.
  void SetMessage(StringView text);
  void TruncateMessage(std::uint64_t length);
  // Renders the arguments one after the other into the message. Never throws:
  // a failure leaves the record empty.
  void ConcatenateImpl(std::uint64_t size_hint, const detail::LogArgument* const* args,
                       std::size_t count) noexcept;
  // Renders the "%N%" template with the arguments into the message, which
  // becomes the formatted text. Never throws: a failure (a bad template
  // included) leaves the record empty.
  void FormatImpl(std::uint64_t size_hint, StringView tmpl,
                  const vuri::detail::LazyToStringable<wchar_t>* const* args, std::size_t count,
                  vuri::detail::ToStringCachePosition* cache) noexcept;
  template <class... Args>
  void Format(StringView tmpl, const Args&... args) noexcept {
    if (!data_) return;
    FormatHolders(tmpl, std::tuple<vuri::detail::LazyToStringableImpl<wchar_t, Args>...>(args...),
                  std::index_sequence_for<Args...>());
  }
  template <class... Args>
  void Concatenate(const Args&... args) noexcept {
    if (!data_) return;
    if constexpr (sizeof...(Args) > 0) {
      const std::uint64_t hint = (std::uint64_t{0} + ... + detail::LengthHint(args));
      std::tuple<detail::LogArgumentOf<Args>...> holders{detail::LogArgumentOf<Args>(args)...};
      ConcatenateHolders(hint, holders, std::index_sequence_for<Args...>());
    }
  }

  const ImmutablePtr<GlobalContext>& GetGlobalContext() const noexcept;
  void SetGlobalContext(ImmutablePtr<GlobalContext> context) noexcept;
  const ImmutablePtr<ThreadContext>& GetThreadContext() const noexcept;
  void SetThreadContext(ImmutablePtr<ThreadContext> context) noexcept;
  StringView Message() const noexcept;
  StringView UserMessage() const noexcept;
  void SetUserMessage(StringView text);
  LogTimestamp Timestamp() const noexcept;
  void SetTimestamp(const LogTimestamp& timestamp) noexcept;
  std::uint64_t MemoryUsage() const noexcept;
  void SetMemoryUsage(std::uint64_t value) noexcept;
  boost::optional<LogDuration> ExecPeriod() const noexcept;
  void SetExecPeriod(const LogDuration& period) noexcept;
  void SetExecPeriodFromStart(const LogTimestamp& start) noexcept;
  boost::optional<std::int16_t> ResponseStatus() const noexcept;
  void SetResponseStatus(std::int16_t status) noexcept;
  int MessageType() const noexcept;
  void SetMessageType(int type) noexcept;
  int LogRecordType() const noexcept;
  void SetLogRecordType(int type) noexcept;
  logging::LogLevel GetLogLevel() const noexcept;
  void SetLogLevel(logging::LogLevel level) noexcept;
  bool IsTaskFinished() const noexcept;
  void SetTaskFinished() noexcept;
  bool IsFatalError() const noexcept;
  void SetFatalError() noexcept;
  bool IsExternalAccessError() const noexcept;
  void SetExternalAccessError() noexcept;
  bool IsBypassTimeLimit() const noexcept;
  void SetBypassTimeLimit() noexcept;

  // The data block (null for an empty record), for readers and writers of
  // the record formats.
  detail::LogRecordData* Data() noexcept { return data_.get(); }
  const detail::LogRecordData* Data() const noexcept { return data_.get(); }

 private:
  template <class Tuple, std::size_t... I>
  void FormatHolders(StringView tmpl, const Tuple& holders, std::index_sequence<I...>) noexcept {
    const vuri::detail::LazyToStringable<wchar_t>* const list[] = {&std::get<I>(holders)..., nullptr};
    vuri::detail::ToStringCachePosition cache[sizeof...(I) + 1] = {};
    FormatImpl(tmpl.size() + 8, tmpl, list, sizeof...(I), cache);
  }
  template <class Tuple, std::size_t... I>
  void ConcatenateHolders(std::uint64_t hint, const Tuple& holders, std::index_sequence<I...>) noexcept {
    const detail::LogArgument* list[] = {&std::get<I>(holders)...};
    ConcatenateImpl(hint, list, sizeof...(I));
  }

  detail::LogRecordDataPtr data_;
};

// Builds a record of |level| stamped now whose message is the concatenation
// of |args|; empty when the level is not enabled. Never throws.
template <class... Args>
LogRecord MakeLogRecord(logging::LogLevel level, const Args&... args) noexcept {
  if (detail::IsLevelSurelyOff(level) || !LogRecord::CheckLevel(level)) return LogRecord();
  LogRecord record(level);
  if (!record.IsEmpty()) {
    record.SetTimestamp(LogTimestamp::Now());
    record.Concatenate(args...);
  }
  return record;
}

// Builds a record of |level| stamped now whose message is the "%N%" template
// rendered with |args|; empty when the level is not enabled or the template
// cannot be rendered. Never throws.
template <class... Args>
LogRecord MakeFormattedLogRecord(logging::LogLevel level, StringView tmpl, const Args&... args) noexcept {
  if (detail::IsLevelSurelyOff(level) || !LogRecord::CheckLevel(level)) return LogRecord();
  LogRecord record(level);
  if (!record.IsEmpty()) {
    record.SetTimestamp(LogTimestamp::Now());
    record.Format(tmpl, args...);
  }
  return record;
}

}  // namespace log
}  // namespace vuri
