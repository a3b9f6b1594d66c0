#include "base/log/std_stream_sink.h"

#include <syslog.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/codecs/utf8_basic.h"
#include "base/log/error_log.h"

namespace vuri {
namespace log {

StdStreamSink::StdStreamSink(Stream stream) : stream_(stream) {
  if (stream != StdOut && stream != StdErr) {
    vuri::detail::ThrowError(L"Неподдерживаемый тип стандартного потока!");
  }
}

StdStreamSink::~StdStreamSink() = default;

void StdStreamSink::Send(const LogRecord& record) {
  std::wstring text;
  text.reserve(1024);
  StlContainerAllocator<std::wstring> a(text);
  if (formatter_) {
    formatter_(a, record);
  } else {
    GetDefaultFormatter()(a, record);
  }
  text.resize(a.End());
  text += L'\n';
  std::string bytes;
  bytes.reserve(1024);
  vuri::detail::AppendUtf8Replacing(StringView(text), bytes);
  std::FILE* out = stream_ == StdOut ? stdout : stderr;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fflush(out);
}

void StdStreamSink::Send(LogRecord&& record) { Send(static_cast<const LogRecord&>(record)); }

void StdStreamSink::SetFormatter(Formatter formatter) { formatter_ = std::move(formatter); }

Redirection& Redirection::Instance() {
  static Redirection* instance = new Redirection(std::getenv("VURI_LOG_REDIRECT_TARGET"));
  return *instance;
}

Redirection::Redirection(const char* value) {
  if (value == nullptr) return;
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "stdout") target_ = StdStreamSink::StdOut;
}

std::unique_ptr<Sink> Redirection::CreateSink(Formatter formatter) const {
  if (!target_) return nullptr;
  auto sink = std::make_unique<StdStreamSink>(StdStreamSink::StdOut);
  sink->SetFormatter(std::move(formatter));
  return sink;
}

}  // namespace log

EventLog::EventLog(std::wstring source) : source_(std::move(source)) {}

bool EventLog::Init() {
  ::openlog("vuri", LOG_PID | LOG_CONS, LOG_DAEMON);
  return true;
}

void EventLog::Close() { ::closelog(); }

void EventLog::Clear() {}

int EventLog::Priority(EventLogEntryType type) noexcept {
  switch (type) {
    case EVENTLOG_ERROR: return LOG_ERR;
    case EVENTLOG_WARNING: return LOG_WARNING;
    default: return LOG_INFO;
  }
}

void EventLog::WriteEntry(const std::wstring& text, EventLogEntryType type) const {
  // An entry is always written: characters without a UTF-8 form (lone
  // surrogates, negative values) become "?" rather than losing the whole
  // entry.
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString<Encoding::UTF8>(out, text.data(), text.size(), vuri::detail::BaseReplacePolicy<char>{'?'});
  ::syslog(Priority(type), "%s", bytes.c_str());
}

void EventLog::WriteEntry(const std::wstring& source, const std::wstring& text, EventLogEntryType type) {
  EventLog log(source);
  log.Init();
  log.WriteEntry(text, type);
  log.Close();
}

}  // namespace vuri
