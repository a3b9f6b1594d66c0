#include "base/log/log_record.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <new>

#include <boost/lockfree/queue.hpp>

#include "base/datetime/date_time.h"
#include "base/log/log_clock.h"
#include "base/log/log_platform.h"
#include "base/log/logger.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

using PackCount = std::atomic<std::uint64_t>;

struct PoolState {
  std::mutex mutex;
  char* current = nullptr;
  std::size_t offset = 0;
  boost::lockfree::queue<char*, boost::lockfree::capacity<StaticPackAllocator::kIdlePacks>> idle;
};

PoolState* g_pool = nullptr;
std::once_flag g_pool_once;

PackCount& CountOf(char* pack) noexcept { return *reinterpret_cast<PackCount*>(pack); }

void ReleasePack(char* pack) noexcept {
  if (CountOf(pack).fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (!g_pool->idle.bounded_push(pack)) {
      CountOf(pack).~PackCount();
      ::operator delete(pack);
    }
  }
}

// Takes an idle pack or a new one; the caller holds the pool's mutex.
char* TakePack() {
  char* pack = nullptr;
  if (g_pool->idle.pop(pack)) {
    CountOf(pack).store(1, std::memory_order_relaxed);
    return pack;
  }
  pack = static_cast<char*>(::operator new(StaticPackAllocator::kPackSize));
  new (pack) PackCount(1);
  return pack;
}

}  // namespace

void StaticPackAllocator::Init() {
  std::call_once(g_pool_once, [] {
    g_pool = new PoolState();
    std::lock_guard<std::mutex> lock(g_pool->mutex);
    g_pool->current = TakePack();
    g_pool->offset = 0;
  });
}

void* StaticPackAllocator::Allocate(std::size_t n) {
  Init();
  const std::size_t size = (n + 8 + 7) & ~static_cast<std::size_t>(7);
  if (size < n) throw std::bad_alloc();
  if (size >= kDirectThreshold) {
    char* block = static_cast<char*>(::operator new(size));
    *reinterpret_cast<std::uint64_t*>(block) = static_cast<std::uint64_t>(size) | 1u;
    return block + 8;
  }
  std::lock_guard<std::mutex> lock(g_pool->mutex);
  if (g_pool->current == nullptr) {
    g_pool->current = TakePack();
    g_pool->offset = 0;
  }
  if (g_pool->offset + size > kPackUsable) {
    char* retired = g_pool->current;
    g_pool->current = nullptr;
    ReleasePack(retired);
    g_pool->current = TakePack();
    g_pool->offset = 0;
  }
  char* pack = g_pool->current;
  char* block = pack + 8 + g_pool->offset;
  g_pool->offset += size;
  CountOf(pack).fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<std::uint64_t*>(block) = reinterpret_cast<std::uint64_t>(pack);
  return block + 8;
}

void StaticPackAllocator::Deallocate(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - 8;
  const std::uint64_t header = *reinterpret_cast<std::uint64_t*>(block);
  if (header & 1u) {
    ::operator delete(block);
    return;
  }
  *reinterpret_cast<std::uint64_t*>(block) = 0;
  ReleasePack(reinterpret_cast<char*>(header));
}

void StaticPackAllocator::Cleanup() noexcept {
  if (g_pool == nullptr) return;
  char* pack = nullptr;
  for (std::size_t i = 0; i < kIdlePacks && g_pool->idle.pop(pack); ++i) {
    CountOf(pack).~PackCount();
    ::operator delete(pack);
  }
}

std::size_t StaticPackAllocator::IdlePackCount() noexcept {
  if (g_pool == nullptr) return 0;
  // Drain and refill: used by tests only, while no other thread allocates.
  char* packs[kIdlePacks];
  std::size_t n = 0;
  while (n < kIdlePacks && g_pool->idle.pop(packs[n])) ++n;
  for (std::size_t i = 0; i < n; ++i) g_pool->idle.bounded_push(packs[i]);
  return n;
}

std::size_t StaticPackAllocator::CurrentOffset() noexcept {
  Init();
  std::lock_guard<std::mutex> lock(g_pool->mutex);
  return g_pool->offset;
}

const void* StaticPackAllocator::CurrentPack() noexcept {
  Init();
  std::lock_guard<std::mutex> lock(g_pool->mutex);
  return g_pool->current;
}

std::uint64_t StaticPackAllocator::HeaderOf(const void* p) noexcept {
  return *reinterpret_cast<const std::uint64_t*>(static_cast<const char*>(p) - 8);
}

const void* StaticPackAllocator::PackOf(const void* p) noexcept {
  const std::uint64_t header = HeaderOf(p);
  return (header & 1u) ? nullptr : reinterpret_cast<const void*>(header);
}

void LogRecordDataDeleter::operator()(LogRecordData* data) const noexcept {
  if (data == nullptr) return;
  data->~LogRecordData();
  StaticPackAllocator::Deallocate(data);
}

namespace {

// Writes straight into a record's message.
class LogStringAllocator final : public Allocator<wchar_t> {
 public:
  explicit LogStringAllocator(PoolString& message) : message_(message) {}
  wchar_t* ImplRealloc(size_type n) const override {
    message_.resize(static_cast<std::size_t>(n), L'\0');
    return &message_[0];
  }

 private:
  PoolString& message_;
};

// Memory use changes slowly; reading /proc for every record would cost more
// than the rest of building it, so the reading is shared for 10 ms.
std::uint64_t RecentMemoryUsage() noexcept {
  static std::atomic<std::uint64_t> value{0};
  static std::atomic<std::int64_t> read_at{INT64_MIN};
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const std::int64_t now = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  const std::int64_t last = read_at.load(std::memory_order_relaxed);
  if (last == INT64_MIN || now - last >= 10) {
    value.store(ProcessMemoryUsage(), std::memory_order_relaxed);
    read_at.store(now, std::memory_order_relaxed);
  }
  return value.load(std::memory_order_relaxed);
}

LogRecordDataPtr NewData() {
  void* memory = StaticPackAllocator::Allocate(sizeof(LogRecordData));
  return LogRecordDataPtr(new (memory) LogRecordData());
}

void MarkTruncated(PoolString& text) {
  if (text.size() >= 5) text.replace(text.size() - 4, 4, L" ...");
}

}  // namespace
}  // namespace detail

LogTimestamp LogTimestamp::Now() noexcept {
  const LogClock& clock = CurrentLogClock();
  LogTimestamp t;
  const int offset = clock.UtcOffsetMinutes();
  t.Time = LocalDateTimeOf(clock.UtcMicroseconds() + static_cast<std::int64_t>(offset) * 60000000LL);
  t.Monotonic = clock.MonotonicReading();
  t.UtcOffset = static_cast<std::int16_t>(offset);
  return t;
}


StringView MessageTypeToString(int type) noexcept {
  switch (type) {
    case 0: return L"INFO";
    case 1: return L"WARNING";
    case 2: return L"ERROR";
    case 3: return L"CLIENT";
    case 4: return L"INVOKE";
    case 5: return L"CONSOLE";
    default: return L"OTHER";
  }
}

LogRecord::LogRecord(logging::LogLevel level) noexcept {
  if (IsShutdown()) return;
  try {
    ImmutablePtr<GlobalContext> global = GlobalContext::GetOrCreate();
    ImmutablePtr<ThreadContext> thread = ThreadContext::GetOrCreate();
    const detail::ILogLevelChecker* checker = detail::CurrentLogLevelChecker();
    if (checker == nullptr || !checker->IsLevelEnabled(level, thread.get())) return;
    detail::LogRecordDataPtr data = detail::NewData();
    data->GlobalContext = std::move(global);
    data->ThreadContext = std::move(thread);
    data->Timestamp.UtcOffset = static_cast<std::int16_t>(CurrentLogClock().UtcOffsetMinutes());
    data->MemoryUsage = detail::RecentMemoryUsage();
    data->LogLevel = level;
    data_ = std::move(data);
  } catch (...) {
    data_.reset();
  }
}

LogRecord LogRecord::Create(logging::LogLevel level, const LogTimestamp& timestamp,
                            StringView message) noexcept {
  LogRecord record(level);
  if (record.data_) {
    record.data_->Timestamp = timestamp;
    try {
      record.SetMessage(message);
    } catch (...) {
      record.data_.reset();
    }
  }
  return record;
}

LogRecord LogRecord::Create(logging::LogLevel level, StringView message) noexcept {
  if (IsShutdown()) return LogRecord();
  return Create(level, LogTimestamp::Now(), message);
}

LogRecord LogRecord::CreateEmpty() {
  detail::LogRecordDataPtr data = detail::NewData();
  data->Timestamp.UtcOffset = static_cast<std::int16_t>(CurrentLogClock().UtcOffsetMinutes());
  return LogRecord(std::move(data));
}

bool LogRecord::CheckLevel(logging::LogLevel level) noexcept {
  if (detail::IsLevelSurelyOff(level) || IsShutdown()) return false;
  try {
    const detail::ILogLevelChecker* checker = detail::CurrentLogLevelChecker();
    if (checker == nullptr) return false;
    // The default checker answers from the configured level alone.
    if (detail::g_log_level_checker_factory.Current() ==
        detail::g_default_level_checker_item.load(std::memory_order_relaxed)) {
      return checker->IsLevelEnabled(level, nullptr);
    }
    ImmutablePtr<ThreadContext> thread = ThreadContext::GetOrCreate();
    return checker->IsLevelEnabled(level, thread.get());
  } catch (...) {
    return false;
  }
}

LogRecord LogRecord::Clone() const {
  if (!data_) return LogRecord();
  detail::LogRecordDataPtr copy = detail::NewData();
  const detail::LogRecordData& d = *data_;
  copy->GlobalContext = d.GlobalContext;
  copy->ThreadContext = d.ThreadContext;
  copy->Message.assign(d.Message.data(), d.Message.size());
  copy->UserMessage.assign(d.UserMessage.data(), d.UserMessage.size());
  copy->Timestamp = d.Timestamp;
  copy->MemoryUsage = d.MemoryUsage;
  copy->ExecPeriod = d.ExecPeriod;
  copy->ResponseStatus = d.ResponseStatus;
  copy->MessageType = d.MessageType;
  copy->LogRecordType = d.LogRecordType;
  copy->LogLevel = d.LogLevel;
  copy->TaskFinished = d.TaskFinished;
  copy->FatalError = d.FatalError;
  copy->ExternalAccessError = d.ExternalAccessError;
  copy->BypassTimeLimit = d.BypassTimeLimit;
  return LogRecord(std::move(copy));
}

void LogRecord::SetMessage(StringView text) {
  if (!data_) return;
  const std::size_t max = detail::StaticPackAllocator::MaxSize();
  const std::size_t a = max / 4 - 16;
  const std::size_t b = max / 8;
  const std::size_t limit = (a < b ? a : b) - 1;
  if (text.size() > limit) {
    data_->Message.assign(text.data(), limit);
    detail::MarkTruncated(data_->Message);
  } else {
    data_->Message.assign(text.data(), static_cast<std::size_t>(text.size()));
  }
}

void LogRecord::TruncateMessage(std::uint64_t length) {
  if (!data_ || data_->Message.size() <= length) return;
  data_->Message.resize(static_cast<std::size_t>(length));
  detail::MarkTruncated(data_->Message);
}

void LogRecord::ConcatenateImpl(std::uint64_t size_hint, const detail::LogArgument* const* args,
                                std::size_t count) noexcept {
  if (!data_ || count == 0) return;
  try {
    data_->Message.reserve(static_cast<std::size_t>(size_hint));
    detail::LogStringAllocator allocator(data_->Message);
    {
      vuri::detail::AllocatorTransaction<wchar_t> transaction(allocator);
      for (std::size_t i = 0; i < count; ++i) {
        const detail::LogArgument* arg = args[i];
        transaction.AppendPiece([arg](const Allocator<wchar_t>& a) { arg->Write(a); });
      }
    }
  } catch (...) {
    data_.reset();
  }
}

void LogRecord::FormatImpl(std::uint64_t size_hint, StringView tmpl,
                           const vuri::detail::LazyToStringable<wchar_t>* const* args, std::size_t count,
                           vuri::detail::ToStringCachePosition* cache) noexcept {
  if (!data_) return;
  try {
    data_->Message.clear();
    data_->Message.reserve(static_cast<std::size_t>(size_hint));
    detail::LogStringAllocator allocator(data_->Message);
    vuri::detail::FormatImpl(allocator, tmpl, args, count, cache);
  } catch (...) {
    data_.reset();
  }
}

const ImmutablePtr<GlobalContext>& LogRecord::GetGlobalContext() const noexcept {
  return data_ ? data_->GlobalContext : detail::EmptyGlobalContext();
}
void LogRecord::SetGlobalContext(ImmutablePtr<GlobalContext> context) noexcept {
  if (data_) data_->GlobalContext = std::move(context);
}
const ImmutablePtr<ThreadContext>& LogRecord::GetThreadContext() const noexcept {
  return data_ ? data_->ThreadContext : detail::EmptyThreadContext();
}
void LogRecord::SetThreadContext(ImmutablePtr<ThreadContext> context) noexcept {
  if (data_) data_->ThreadContext = std::move(context);
}
StringView LogRecord::Message() const noexcept {
  return data_ ? StringView(data_->Message.data(), data_->Message.size()) : StringView();
}
StringView LogRecord::UserMessage() const noexcept {
  return data_ ? StringView(data_->UserMessage.data(), data_->UserMessage.size()) : StringView();
}
void LogRecord::SetUserMessage(StringView text) {
  if (data_) data_->UserMessage.assign(text.data(), static_cast<std::size_t>(text.size()));
}
LogTimestamp LogRecord::Timestamp() const noexcept {
  return data_ ? data_->Timestamp : LogTimestamp::Now();
}
void LogRecord::SetTimestamp(const LogTimestamp& timestamp) noexcept {
  if (data_) data_->Timestamp = timestamp;
}
std::uint64_t LogRecord::MemoryUsage() const noexcept { return data_ ? data_->MemoryUsage : 0; }
void LogRecord::SetMemoryUsage(std::uint64_t value) noexcept {
  if (data_) data_->MemoryUsage = value;
}
boost::optional<LogDuration> LogRecord::ExecPeriod() const noexcept {
  return data_ ? data_->ExecPeriod : boost::none;
}
void LogRecord::SetExecPeriod(const LogDuration& period) noexcept {
  if (data_) data_->ExecPeriod = period;
}
void LogRecord::SetExecPeriodFromStart(const LogTimestamp& start) noexcept {
  if (!data_) return;
  LogDuration d;
  const std::int64_t end_micros = LocalMicrosOf(data_->Timestamp.Time);
  const std::int64_t start_micros = LocalMicrosOf(start.Time);
  d.Milliseconds = end_micros == kNotATime || start_micros == kNotATime
                       ? 0
                       : static_cast<std::int64_t>(static_cast<std::uint64_t>(end_micros) -
                                                   static_cast<std::uint64_t>(start_micros)) /
                             1000;
  d.Monotonic = data_->Timestamp.Monotonic - start.Monotonic;
  data_->ExecPeriod = d;
}
boost::optional<std::int16_t> LogRecord::ResponseStatus() const noexcept {
  return data_ ? data_->ResponseStatus : boost::none;
}
void LogRecord::SetResponseStatus(std::int16_t status) noexcept {
  if (data_) data_->ResponseStatus = status;
}
int LogRecord::MessageType() const noexcept { return data_ ? data_->MessageType : 0; }
void LogRecord::SetMessageType(int type) noexcept {
  if (data_) data_->MessageType = type;
}
int LogRecord::LogRecordType() const noexcept { return data_ ? data_->LogRecordType : 0; }
void LogRecord::SetLogRecordType(int type) noexcept {
  if (data_) data_->LogRecordType = type;
}
logging::LogLevel LogRecord::GetLogLevel() const noexcept {
  return data_ ? data_->LogLevel : logging::kLogOff;
}
void LogRecord::SetLogLevel(logging::LogLevel level) noexcept {
  if (data_) data_->LogLevel = level;
}
bool LogRecord::IsTaskFinished() const noexcept { return data_ && data_->TaskFinished; }
void LogRecord::SetTaskFinished() noexcept {
  if (data_) data_->TaskFinished = true;
}
bool LogRecord::IsFatalError() const noexcept { return data_ && data_->FatalError; }
void LogRecord::SetFatalError() noexcept {
  if (data_) data_->FatalError = true;
}
bool LogRecord::IsExternalAccessError() const noexcept { return data_ && data_->ExternalAccessError; }
void LogRecord::SetExternalAccessError() noexcept {
  if (data_) data_->ExternalAccessError = true;
}
bool LogRecord::IsBypassTimeLimit() const noexcept { return data_ && data_->BypassTimeLimit; }
void LogRecord::SetBypassTimeLimit() noexcept {
  if (data_) data_->BypassTimeLimit = true;
}

}  // namespace log
}  // namespace vuri
