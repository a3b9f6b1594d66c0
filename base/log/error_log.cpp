#include "base/log/error_log.h"

#include <cerrno>
#include <exception>
#include <mutex>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"
#include "base/log/logger.h"
#include "base/methods/context_storage.h"

namespace vuri {
namespace {

std::mutex& AlarmMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::vector<AlarmList::Subscriber>& Subscribers() {
  static auto* list = new std::vector<AlarmList::Subscriber>();
  return *list;
}

ContextSpecificPtr<bool>& ReportingFlag() {
  static auto* flag = new ContextSpecificPtr<bool>();
  return *flag;
}

std::wstring FromUtf8(const char* text) {
  std::wstring out;
  if (text != nullptr) out += DecodeExceptionMessage(BinaryStringView(text));
  return out;
}

void SubmitTyped(logging::LogLevel level, StringView message, int message_type, int record_type) noexcept {
  log::LogRecord record = log::LogRecord::Create(level, message);
  if (record.IsEmpty()) return;
  record.SetMessageType(message_type);
  record.SetLogRecordType(record_type);
  log::Submit(std::move(record));
}

}  // namespace

void WriteErrorMsgToLog(StringView message, StringView user_message, bool fatal) noexcept {
  log::LogRecord record = log::LogRecord::Create(logging::kLogMinimal, message);
  record.SetMessageType(log::kMessageError);
  try {
    record.SetUserMessage(user_message);
  } catch (...) {
  }
  if (fatal) {
    AlarmList::Instance().Report(message);
    record.SetFatalError();
  }
  log::Submit(std::move(record));
}

void WriteErrorMsgToLog(const std::wstring& message, const std::wstring& user_message, bool fatal) noexcept {
  WriteErrorMsgToLog(StringView(message), StringView(user_message), fatal);
}

void ErrorMsg(StringView message) noexcept { WriteErrorMsgToLog(message, StringView(), false); }
void ErrorMsg(const std::wstring& message) noexcept { ErrorMsg(StringView(message)); }
void ErrorUserMsg(const std::wstring& message, const std::wstring& user_message) noexcept {
  WriteErrorMsgToLog(StringView(message), StringView(user_message), false);
}
void FatalErrorMsg(StringView message) noexcept { WriteErrorMsgToLog(message, StringView(), true); }
void FatalErrorMsg(const std::wstring& message) noexcept { FatalErrorMsg(StringView(message)); }

void WarningMsg(StringView message) noexcept {
  SubmitTyped(logging::kLogMinimal, message, log::kMessageWarning, 0);
}
void WarningMsg(const std::wstring& message) noexcept { WarningMsg(StringView(message)); }

void LogStartMsg(const std::wstring& message) noexcept { LogStartMsg(logging::kLogExtended, message); }
void LogStartMsg(logging::LogLevel level, const std::wstring& message) noexcept {
  SubmitTyped(level, message, log::kMessageInfo, 36);
}

void LogFinishMsg(const std::wstring& message, boost::optional<int> period_ms) noexcept {
  LogFinishMsg(logging::kLogExtended, message, period_ms);
}
void LogFinishMsg(logging::LogLevel level, const std::wstring& message, boost::optional<int> period_ms) noexcept {
  log::LogRecord record = log::LogRecord::Create(level, message);
  if (record.IsEmpty()) return;
  record.SetLogRecordType(37);
  if (period_ms) {
    log::LogDuration d;
    d.Milliseconds = static_cast<std::int64_t>(*period_ms);
    d.Monotonic = 0;
    record.SetExecPeriod(d);
  }
  log::Submit(std::move(record));
}

void SysErrorMsg(const std::wstring& message) noexcept {
  try {
    const std::wstring system = GetSysErrorMsg();
    ErrorMsg(message + system);
  } catch (...) {
  }
}

void SysError(const std::wstring& message) {
  const std::wstring joined = message + GetSysErrorMsg();
  ErrorMsg(joined);
  throw Exception(joined);
}

void SysError(const std::wstring& message, const std::wstring& user_message) {
  const std::wstring joined = message + GetSysErrorMsg();
  ErrorMsg(joined);
  throw Exception(-1, joined, user_message);
}

namespace detail {

void WriteExceptionErrorMessage(const char* text) noexcept {
  try {
    ErrorMsg(FromUtf8(text));
  } catch (...) {
  }
}

// The throw helpers of the codecs log through the error log functions.
void LogErrorBeforeThrow(StringView message) noexcept { ErrorMsg(message); }
void LogWarningBeforeThrow(StringView message) noexcept { WarningMsg(message); }

}  // namespace detail

AlarmList& AlarmList::Instance() {
  static AlarmList* list = new AlarmList();
  return *list;
}

std::uint64_t AlarmList::Subscribe(Subscriber subscriber) const {
  std::lock_guard<std::mutex> lock(AlarmMutex());
  Subscribers().push_back(std::move(subscriber));
  return Subscribers().size() - 1;
}

void AlarmList::Unsubscribe(std::uint64_t id) {
  Subscriber dropped;
  std::lock_guard<std::mutex> lock(AlarmMutex());
  if (id < Subscribers().size()) std::swap(dropped, Subscribers()[id]);
}

void AlarmList::Report(StringView message) const noexcept {
  try {
    if (ReportingFlag().get() != nullptr) return;
    ReportingFlag().reset(new bool(true));
  } catch (...) {
    return;
  }
  try {
    const std::wstring text = message.to_string();
    std::vector<Subscriber> copy;
    {
      std::lock_guard<std::mutex> lock(AlarmMutex());
      copy = Subscribers();
    }
    for (const Subscriber& subscriber : copy) {
      if (!subscriber) continue;
      try {
        subscriber(text);
      } catch (const Exception& e) {
        ErrorMsg(e.ErrorMessage());
      } catch (const std::exception& e) {
        ErrorMsg(FromUtf8(e.what()));
      } catch (...) {
        ErrorMsg(StringView(L"Произошла ошибка при вызове события в AlarmList"));
      }
    }
  } catch (...) {
  }
  try {
    ReportingFlag().reset();
  } catch (...) {
  }
}

const ErrorSourceFuncInfo* TryGetErrorSourceFunc() noexcept {
  std::exception_ptr current = std::current_exception();
  if (!current) return nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    if (!e.ErrorInfos()) return nullptr;
    return e.GetErrorInfo<ErrorSourceFuncTag, ErrorSourceFuncInfo>();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace vuri
