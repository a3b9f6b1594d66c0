#include "base/log/std_stream_sink.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/default_pipelines.h"
#include "base/log/fake_log_environment.h"
#include "base/log/file_sink.h"

namespace vuri {
namespace log {
namespace {

// Sends standard output to a file for its lifetime and gives the bytes.
class CapturedStdout {
 public:
  CapturedStdout() : path_("/tmp/vuri_stdout_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  std::string Take() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path_.c_str());
    return s.str();
  }
  ~CapturedStdout() {
    if (saved_ >= 0) Take();
  }

 private:
  static inline int counter_ = 0;
  std::string path_;
  int saved_ = -1;
};

void MessageOnly(const Allocator<wchar_t>& a, const LogRecord& r) {
  const StringView m = r.Message();
  a.Write(m.data(), m.size());
}

TEST(RedirectionTest, OnlyStdoutInAnyCaseRedirects) {
  const struct {
    const char* value;
    bool redirects;
  } cases[] = {{"stdout", true}, {"STDOUT", true}, {"StdOut", true}, {"stdout ", false},
               {"stderr", false}, {"", false},      {nullptr, false}};
  for (const auto& c : cases) {
    Redirection r(c.value);
    EXPECT_EQ(c.redirects, static_cast<bool>(r.Target())) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(c.redirects, static_cast<bool>(r.CreateSink(Formatter()))) << (c.value ? c.value : "(unset)");
  }
}

TEST(StdStreamSinkTest, WritesUtf8LinesWithReplacement) {
  testing::LogTestEnvironment env;
  Redirection r("stdout");
  auto sink = r.CreateSink(&MessageOnly);
  CapturedStdout out;
  LogRecord record = LogRecord::Create(logging::kLogMinimal, std::wstring(L"Привет ") + wchar_t(0xD800) + L"!");
  sink->Send(std::move(record));
  EXPECT_EQ("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ?!\n", out.Take());
}

TEST(StdStreamSinkTest, BadStreamValueThrowsAndLogs) {
  testing::LogTestEnvironment env;
  try {
    StdStreamSink sink(static_cast<StdStreamSink::Stream>(2));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Неподдерживаемый тип стандартного потока!", e.ErrorMessage());
  }
  EXPECT_EQ(std::vector<std::wstring>{L"Неподдерживаемый тип стандартного потока!"}, env.log->Messages());
}

TEST(EventLogTest, EntryTypesMapToPriorities) {
  EXPECT_EQ(3, EventLog::Priority(EVENTLOG_ERROR));
  EXPECT_EQ(4, EventLog::Priority(EVENTLOG_WARNING));
  EXPECT_EQ(6, EventLog::Priority(static_cast<EventLogEntryType>(2)));
  EXPECT_EQ(6, EventLog::Priority(static_cast<EventLogEntryType>(5)));
}

// The entry reaches the system log even when some characters have no UTF-8
// form. The test opens the log itself with a copy of every entry to standard
// error (which it captures), as the instance WriteEntry leaves opening to
// its caller.
TEST(EventLogTest, EveryEntryIsWrittenWithReplacement) {
  const struct {
    const char* name;
    std::wstring text;
    const char* written;
  } cases[] = {
      {"plain", L"Служба запущена", "\xd0\xa1\xd0\xbb\xd1\x83\xd0\xb6\xd0\xb1\xd0\xb0 \xd0\xb7\xd0\xb0\xd0\xbf\xd1\x83"
                                    "\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb0"},
      {"lone surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", "a?b"},
      {"negative value", std::wstring(L"x") + static_cast<wchar_t>(-5) + L"%s", "x?%s"},
  };
  const std::string path = "/tmp/vuri_syslog_" + std::to_string(::getpid());
  for (const auto& c : cases) {
    ::openlog("vuri-test", LOG_PERROR, LOG_USER);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    bool threw = false;
    try {
      EventLog(L"test").WriteEntry(c.text, EVENTLOG_WARNING);
    } catch (...) {
      threw = true;
    }
    ::dup2(saved, 2);
    ::close(saved);
    ::closelog();
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_FALSE(threw) << c.name;
    const std::string expected = std::string(c.written) + "\n";
    const std::string got = written.str();
    EXPECT_TRUE(got.size() >= expected.size() && got.compare(got.size() - expected.size(), expected.size(), expected) == 0)
        << c.name << ": expected the entry to end with [" << expected << "], got [" << got << "]";
  }
}

TEST(DefaultPipelineTest, ErrorsThenEventsWithTheirMasks) {
  testing::LogTestEnvironment env;
  env.clock.SetLocal(2024, 3, 15, 12, 0, 0);
  auto pipeline = CreateDefaultGlobalPipeline();
  ASSERT_EQ(2u, pipeline->Size());
  auto* errors = dynamic_cast<FileSink*>(pipeline->Sinks()[0].get());
  auto* events = dynamic_cast<FileSink*>(pipeline->Sinks()[1].get());
  ASSERT_TRUE(errors && events);
  EXPECT_EQ(4u, errors->typeMask);
  EXPECT_EQ(7u, events->typeMask);
  EXPECT_EQ(L"errors", errors->File()->baseName);
  EXPECT_EQ(L"events", events->File()->baseName);
  for (int type : {0, 1, 2, 3}) {
    LogRecord r = LogRecord::Create(logging::kLogMinimal, L"type " + std::to_wstring(type));
    r.SetMessageType(type);
    pipeline->Send(std::move(r));
  }
  pipeline->Flush();
  auto read = [&](const char* name) {
    std::ifstream in(env.settings->Folder() + "/logs/20240315/2024-03-15_" + name + ".log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string events_text = read("events");
  const std::string errors_text = read("errors");
  EXPECT_NE(std::string::npos, events_text.find("type 0"));
  EXPECT_NE(std::string::npos, events_text.find("type 1"));
  EXPECT_NE(std::string::npos, events_text.find("type 2"));
  EXPECT_EQ(std::string::npos, events_text.find("type 3"));
  EXPECT_EQ(std::string::npos, errors_text.find("type 1"));
  EXPECT_NE(std::string::npos, errors_text.find("type 2"));
}

TEST(DefaultPipelineTest, PrefixedThreadPipelineNamesAndAsyncSetting) {
  testing::LogTestEnvironment env;
  struct Case {
    const wchar_t* prefix;
    const wchar_t* events;
    const wchar_t* errors;
  } cases[] = {{L"", L"workerevents", L"workererrors"}, {L"App", L"App-workerevents", L"App-workererrors"}};
  env.settings->async = true;
  for (const auto& c : cases) {
    logging::SetLogFilePrefix(c.prefix);
    auto pipeline = CreatePrefixedThreadPipeline(L"worker");
    auto* errors = dynamic_cast<FileSink*>(pipeline->Sinks()[0].get());
    auto* events = dynamic_cast<FileSink*>(pipeline->Sinks()[1].get());
    ASSERT_TRUE(errors && events);
    EXPECT_EQ(c.events, events->File()->baseName);
    EXPECT_EQ(c.errors, errors->File()->baseName);
    EXPECT_EQ(5242880u, events->File()->bufferThreshold);
  }
  logging::SetLogFilePrefix(L"");
  auto global = CreateDefaultGlobalPipeline();
  EXPECT_EQ(0u, dynamic_cast<FileSink*>(global->Sinks()[1].get())->File()->bufferThreshold);
}

}  // namespace
}  // namespace log
}  // namespace vuri

namespace vuri {
namespace log {
namespace {

// Run by a separate test entry with VURI_LOG_REDIRECT_TARGET=stdout.
TEST(RedirectedStartupTest, GlobalPipelineWritesToStdout) {
  const char* target = std::getenv("VURI_LOG_REDIRECT_TARGET");
  if (target == nullptr) GTEST_SKIP() << "runs with VURI_LOG_REDIRECT_TARGET=stdout";
  auto pipeline = CreateDefaultGlobalPipeline();
  ASSERT_EQ(1u, pipeline->Size());
  auto* sink = dynamic_cast<StdStreamSink*>(pipeline->Sinks()[0].get());
  ASSERT_NE(nullptr, sink);
  EXPECT_EQ(7u, sink->typeMask);
  ASSERT_NE(nullptr, dynamic_cast<StdStreamSink*>(Logger::Instance().GetGlobalPipeline()->Sinks()[0].get()));
}

}  // namespace
}  // namespace log
}  // namespace vuri
