#include "base/log/file_sink.h"

#include <cstdio>
#include <cwchar>

#include <atomic>

#include <boost/uuid/uuid_io.hpp>

#include "base/log/log_clock.h"
#include "base/log/log_settings.h"

namespace vuri {
namespace log {
namespace {

std::atomic<FormatterFunction> g_default_formatter{&FormatLogRecordText};

template <class S>
StringView SinkView(const S& s) noexcept {
  return StringView(s.data(), s.size());
}

void AppendUuid(vuri::detail::AllocatorTransaction<wchar_t>& t, const boost::uuids::uuid& uuid) {
  const std::wstring text = boost::uuids::to_wstring(uuid);
  t.Append(text.data(), text.size());
  t.Append(L'\t');
}

template <class T>
void AppendNumber(vuri::detail::AllocatorTransaction<wchar_t>& t, T value) {
  t.AppendPiece([value](const Allocator<wchar_t>& a) { Stringify<T>::ToString(a, value); });
}

void AppendView(vuri::detail::AllocatorTransaction<wchar_t>& t, StringView text) {
  t.Append(text.data(), text.size());
}

// Writes a line through |formatter| or the default one at the end of the
// first |start| characters of the allocator's target; returns the count.
std::uint64_t FormatAt(const Allocator<wchar_t>& a, std::uint64_t start, const Formatter& formatter,
                       const LogRecord& record) {
  a.SetStart(start);
  a.SetEnd(start);
  if (formatter) {
    formatter(a, record);
  } else {
    GetDefaultFormatter()(a, record);
  }
  return a.End() - start;
}

}  // namespace

void FormatLogRecordText(const Allocator<wchar_t>& a, const LogRecord& record) {
  vuri::detail::AllocatorTransaction<wchar_t> t(a);
  const LogTimestamp stamp = record.Timestamp();
  t.AppendPiece([&stamp](const Allocator<wchar_t>& out) { Stringify<LogTimestamp>::ToString(out, stamp); });
  t.Append(L"\t[", 2);
  const ImmutablePtr<GlobalContext>& global = record.GetGlobalContext();
  const ImmutablePtr<ThreadContext>& thread = record.GetThreadContext();
  AppendNumber(t, global ? global->ProcessId : std::int64_t{0});
  t.Append(L"][", 2);
  AppendNumber(t, thread ? thread->ThreadId : std::int64_t{0});
  t.Append(L"]\t", 2);
  AppendNumber(t, record.MemoryUsage());
  t.Append(L'\t');
  AppendView(t, MessageTypeToString(record.MessageType()));
  t.Append(L'\t');
  if (thread) {
    if (thread->RequestUuid) AppendUuid(t, *thread->RequestUuid);
    if (thread->Uuid) AppendUuid(t, *thread->Uuid);
    if (!thread->FirstLabel.empty()) {
      AppendView(t, SinkView(thread->FirstLabel));
      t.Append(L'\t');
    }
    if (!thread->SecondLabel.empty()) {
      AppendView(t, SinkView(thread->SecondLabel));
      t.Append(L'\t');
    }
    if (!thread->MethodName.empty()) {
      AppendView(t, SinkView(thread->MethodName));
      if (thread->MethodId >= 0) {
        t.Append(L'/');
        AppendNumber(t, thread->MethodId);
      }
      t.Append(L'\t');
    }
    if (!thread->SessionId.empty()) {
      AppendView(t, SinkView(thread->SessionId));
      t.Append(L'\t');
    }
  }
  if (const auto status = record.ResponseStatus()) {
    AppendNumber(t, *status);
    t.Append(L'\t');
  }
  AppendView(t, record.Message());
  if (const auto period = record.ExecPeriod()) {
    t.Append(L" [exec_period] ", 15);
    AppendNumber(t, period->Milliseconds);
  }
}

FormatterFunction GetDefaultFormatter() noexcept { return g_default_formatter.load(std::memory_order_relaxed); }

void SetDefaultFormatter(FormatterFunction formatter) noexcept {
  g_default_formatter.store(formatter ? formatter : &FormatLogRecordText, std::memory_order_relaxed);
}

FileSink::FileSink(const std::wstring& folder, std::wstring name, std::wstring ext, bool daily, int keep_days)
    : logFile(AcquireLogFile(folder, std::move(name), std::move(ext), daily, keep_days)) {}

FileSink::~FileSink() = default;

void FileSink::Send(const LogRecord& record) {
  std::shared_ptr<LogFileData> file = logFile;
  std::lock_guard<std::mutex> lock(file->mutex);
  const Allocator<wchar_t>& a = file->bufferAllocator;
  const std::uint64_t saved = a.Start();
  try {
    // The file object empties the buffer when it writes it out: bring the
    // allocator's view of the buffer up to date first.
    a.Resize(file->pendingLength);
    const std::uint64_t written = FormatAt(a, file->pendingLength, formatter, record);
    file->pendingLength += written;
    a.SetStart(file->pendingLength);
    a.Write(L"\n", 1);
    file->pendingLength += 1;
  } catch (...) {
    a.SetStart(saved);
    file->buffer.resize(file->pendingLength);
    throw;
  }
  a.SetStart(saved);
  file->WriteIfDue();
}

void FileSink::Send(LogRecord&& record) { Send(static_cast<const LogRecord&>(record)); }

void FileSink::Flush() {
  std::lock_guard<std::mutex> lock(logFile->mutex);
  logFile->WriteOut();
}

void FileSink::SetFileSize(std::uint64_t size) {
  if (size == 0) return;
  std::lock_guard<std::mutex> lock(logFile->mutex);
  logFile->maxFileSize = size;
}

void FileSink::SetBufferSize(std::uint64_t characters) {
  std::lock_guard<std::mutex> lock(logFile->mutex);
  logFile->bufferThreshold = characters;
}

void FileSink::SetAsync() {
  long long size = CurrentLogSettings()->FileLogBufferSize();
  if (size < 64) size = 64;
  SetBufferSize(static_cast<std::uint64_t>(size) * 1024);
}

void FileSink::SetFormatter(Formatter f) { formatter = std::move(f); }

}  // namespace log

void Stringify<log::LogTimestamp>::ToString(const Allocator<wchar_t>& a, const log::LogTimestamp& value) {
  const log::CivilTime t = log::BreakDownLocalTime(log::LocalMicrosOf(value.Time));
  wchar_t* out = a.Allocate(13);
  const int n = std::swprintf(out, 13, L"%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.microsecond / 1000);
  a.Allocate(n > 0 ? static_cast<std::uint64_t>(n) : 0);
}

void Stringify<log::LogTimestamp>::ToString(const Allocator<char>& a, const log::LogTimestamp& value) {
  const log::CivilTime t = log::BreakDownLocalTime(log::LocalMicrosOf(value.Time));
  char* out = a.Allocate(13);
  const int n = std::snprintf(out, 13, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.microsecond / 1000);
  a.Allocate(n > 0 && n < 13 ? static_cast<std::uint64_t>(n) : 12);
}

}  // namespace vuri
