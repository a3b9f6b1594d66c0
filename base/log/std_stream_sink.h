#pragma once

// Ways out of the process besides files: a sink that writes lines of UTF-8 to
// standard output or standard error, the redirection of all logging to
// standard output that VURI_LOG_REDIRECT_TARGET=stdout asks for, and entries
// in the system log.

#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/log/file_sink.h"
#include "base/log/sink.h"

namespace vuri {
namespace log {

class VURI_EXPORT StdStreamSink : public FilteredSink {
 public:
  enum Stream { StdOut = 0, StdErr = 1 };

  // Throws vuri::Exception (after logging it) for a stream value other than
  // StdOut and StdErr.
  explicit StdStreamSink(Stream stream);
  ~StdStreamSink() override;

  // Formats one line, encodes it as UTF-8 ("?" for what cannot be encoded)
  // and writes it with one fwrite, then flushes the stream.
  void Send(const LogRecord& record) override;
  void Send(LogRecord&& record) override;
  void SetFormatter(Formatter formatter);

 private:
  Stream stream_;
  Formatter formatter_;
};

// Reads VURI_LOG_REDIRECT_TARGET once per process.
class VURI_EXPORT Redirection {
 public:
  static Redirection& Instance();
  // Decides from an environment value (tests): "stdout" in any letter case
  // redirects, anything else does not.
  explicit Redirection(const char* value);

  boost::optional<StdStreamSink::Stream> Target() const { return target_; }
  // A standard-output sink with |formatter| when redirected, else null.
  std::unique_ptr<Sink> CreateSink(Formatter formatter) const;

 private:
  boost::optional<StdStreamSink::Stream> target_;
};

}  // namespace log

enum EventLogEntryType { EVENTLOG_ERROR = 0, EVENTLOG_WARNING = 1, EVENTLOG_INFORMATION = 2 };

// Entries in the system log under the identity "vuri".
class VURI_EXPORT EventLog {
 public:
  explicit EventLog(std::wstring source);
  bool Init();
  void Close();
  void Clear();
  // Writes |text| as UTF-8 at the priority of |type|; characters without a
  // UTF-8 form (surrogates, negative values) are written as "?". Does not
  // open the system log (Init does).
  void WriteEntry(const std::wstring& text, EventLogEntryType type) const;
  static void WriteEntry(const std::wstring& source, const std::wstring& text, EventLogEntryType type);
  // The system-log priority of an entry type.
  static int Priority(EventLogEntryType type) noexcept;

 private:
  std::wstring source_;
};

}  // namespace vuri
