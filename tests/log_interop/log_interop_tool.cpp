// Writes and reads the log formats for the Python checks:
//   textlog <data folder>   text log files through the default pipeline
//   writepack <path>        a binary package with known records
//   readpack <path>         the records of a package, one line each
//   archive <log folder>    day folders packed by the log archiver

#include <cstdio>
#include <cstring>
#include <string>

#include "base/codecs/utf8_basic.h"
#include "base/log/binary_package.h"
#include "base/log/fake_log_environment.h"
#include "base/log/log_archiver.h"
#include "base/log/log_file.h"
#include "base/log/logger.h"

namespace {

using namespace vuri;
using namespace vuri::log;

class FixedSettings final : public LogSettings {
 public:
  explicit FixedSettings(std::string folder) : folder_(std::move(folder)) {}
  std::wstring LevelText() const override { return L"отладочный"; }
  std::wstring ApplicationDataFolder() const override { return log::detail::PathToWide(folder_); }

 private:
  std::string folder_;
};

std::string Utf8(StringView text) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(text, out);
  return out;
}

void Submit(const wchar_t* text, int type, int period = -1) {
  LogRecord r = LogRecord::Create(logging::kLogMinimal, text);
  r.SetMessageType(type);
  if (period >= 0) r.SetExecPeriod(LogDuration{period, 0});
  log::Submit(std::move(r));
}

int TextLog(const std::string& folder) {
  SetLogSettings(std::make_shared<FixedSettings>(folder));
  logging::SetLogFilePrefix(L"App");
  Logger::Instance().ResetGlobalPipeline();
  Submit(L"hello", 0);
  Submit(L"предупреждение", 1);
  Submit(L"ошибка\tс табуляцией", 2, 15);
  Submit(L"client", 3);
  Logger::Instance().Flush();
  return 0;
}

int WritePack(const std::string& path) {
  BinaryFileSink sink(path);
  if (!sink.IsValid()) return 2;
  auto ctx = ThreadContext::CloneCurrent();
  ctx->ContextId = 77;
  ctx->ThreadNumber = 5;
  ctx->SetUuid(L"01234567-89ab-cdef-0123-456789abcdef");
  log::detail::AssignText(ctx->MethodName, L"Метод");
  ctx->MethodId = 9;
  const auto scope = ThreadContext::SetScopedWithThreadId(ImmutablePtr<ThreadContext>(std::move(ctx)));
  LogRecord a = LogRecord::Create(logging::kLogMinimal, L"Привет, мир € 中");
  a.SetMessageType(2);
  a.SetUserMessage(L"для пользователя");
  a.SetExecPeriod(LogDuration{15, 7});
  a.SetResponseStatus(404);
  a.SetLogRecordType(21);
  a.SetFatalError();
  sink.Send(a);
  LogRecord b = LogRecord::Create(logging::kLogStandard, L"second");
  sink.Send(b);
  return 0;
}

int ReadPack(const std::string& path) {
  std::unique_ptr<BinaryFileSource> source(new BinaryFileSource(path));
  if (!source->IsValid()) return 2;
  for (;;) {
    LogRecord r = source->ReadNext();
    if (r.IsEmpty()) break;
    const auto& t = *r.GetThreadContext();
    const auto stamp = BreakDownLocalTime(LocalMicrosOf(r.Timestamp().Time));
    std::printf("%s|%d|%d|%d|%s|%lld|%lld|%04d-%02d-%02d %02d:%02d:%02d.%06d|%d|%lld\n", Utf8(r.Message()).c_str(),
                r.MessageType(), static_cast<int>(r.GetLogLevel()), r.LogRecordType(), Utf8(r.UserMessage()).c_str(),
                static_cast<long long>(t.ContextId), r.ExecPeriod() ? static_cast<long long>(r.ExecPeriod()->Milliseconds) : -1LL,
                stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, stamp.microsecond,
                static_cast<int>(r.Timestamp().UtcOffset), static_cast<long long>(r.GetGlobalContext()->ProcessId));
  }
  std::printf("END %s\n", source->ReadToCleanEnd() ? "clean" : "damaged");
  std::fflush(stdout);
  source.reset();
  return 0;
}

int Archive(const std::string& folder) {
  auto clock = std::make_shared<testing::FakeLogClock>();
  clock->SetLocal(2024, 1, 31, 12, 0, 0);
  SetLogClock(clock);
  Logger::Instance().SetGlobalPipeline(std::make_shared<Pipeline>(), true);
  logging::LogArchiver archiver;
  archiver.folder = folder;
  archiver.archiveAfterDays = 7;
  archiver.deleteArchivesAfterDays = 30;
  archiver.ArchiveLogs();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  auto clock = std::make_shared<testing::FakeLogClock>();
  clock->SetLocal(2024, 3, 15, 10, 20, 30, 456000);
  SetLogClock(clock);
  const std::string mode = argv[1];
  if (mode == "textlog") return TextLog(argv[2]);
  Logger::Instance().SetGlobalPipeline(std::make_shared<Pipeline>(), true);
  if (mode == "writepack") return WritePack(argv[2]);
  if (mode == "readpack") return ReadPack(argv[2]);
  if (mode == "archive") return Archive(argv[2]);
  return 64;
}
