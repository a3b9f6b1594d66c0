#pragma once

// The text file sink, the default line formatter and the text form of a log
// time stamp.

#include <functional>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/log/log_file.h"
#include "base/log/sink.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace log {

// Appends the text of a record (without a line feed) to the allocator.
using Formatter = std::function<void(const Allocator<wchar_t>&, const LogRecord&)>;
using FormatterFunction = void (*)(const Allocator<wchar_t>&, const LogRecord&);

// The built-in line layout of every log line of the library.
VURI_EXPORT void FormatLogRecordText(const Allocator<wchar_t>& a, const LogRecord& record);
// The default formatter of sinks without one of their own (read per line;
// set it before other threads log).
VURI_EXPORT FormatterFunction GetDefaultFormatter() noexcept;
VURI_EXPORT void SetDefaultFormatter(FormatterFunction formatter) noexcept;

// Writes records as lines into a shared log file. Thread-safe: every sink of
// one file serialises on the file's mutex.
class VURI_EXPORT FileSink : public FilteredSink {
 public:
  FileSink(const std::wstring& folder, std::wstring name, std::wstring ext, bool daily, int keep_days);
  ~FileSink() override;

  void Send(const LogRecord& record) override;
  void Send(LogRecord&& record) override;
  void Flush() override;

  // A non-zero size replaces the size from which the next part starts.
  void SetFileSize(std::uint64_t size);
  // The number of buffered characters from which the buffer is written.
  void SetBufferSize(std::uint64_t characters);
  // Buffers up to the configured buffer size (KiB, at least 64) of text.
  void SetAsync();
  // An empty formatter brings the default one back.
  void SetFormatter(Formatter formatter);

  const std::shared_ptr<LogFileData>& File() const noexcept { return logFile; }

 private:
  std::shared_ptr<LogFileData> logFile;
  Formatter formatter;
};

}  // namespace log

// The time of day of a stamp as "HH:MM:SS.mmm".
template <>
struct VURI_EXPORT Stringify<log::LogTimestamp> {
  static void ToString(const Allocator<wchar_t>& a, const log::LogTimestamp& value);
  static void ToString(const Allocator<char>& a, const log::LogTimestamp& value);
};

}  // namespace vuri
