#include "base/log/log_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files/data_folders.h"
#include "base/log/fake_log_environment.h"
#include "base/log/file_sink.h"
#include "base/log/log_file_system.h"

namespace vuri {
namespace log {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, std::size_t size) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
}

std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out.push_back(fs::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class LogFileTest : public ::testing::Test {
 protected:
  LogFileTest() {
    env_.clock.SetLocal(2024, 3, 15, 10, 0, 0);
    logs_ = env_.settings->Folder() + "/logs";
  }
  ~LogFileTest() override { logging::SetLogFilePrefix(L""); }

  std::wstring Logs() const { return env_.Folder() + L"/logs"; }
  void Write(FileSink& sink, const wchar_t* text, int type = 0) {
    LogRecord r = LogRecord::Create(logging::kLogMinimal, text);
    r.SetMessageType(type);
    sink.Send(std::move(r));
  }

  testing::LogTestEnvironment env_;
  std::string logs_;
};

TEST_F(LogFileTest, DefaultNamesLandInDayFolders) {
  struct Case {
    const wchar_t* prefix;
    const wchar_t* name;
    const char* file;
  } cases[] = {
      {L"", L"events", "20240315/2024-03-15_events.log"},
      {L"A_10-00-00", L"events", "20240315/2024-03-15_A_10-00-00-events.log"},
      {L"A_10-00-00", L"A_10-00-00-events", "20240315/2024-03-15_A_10-00-00-events.log"},
      {L"P", L"x", "20240315/2024-03-15_P-x.log"},
      {L"P", L"P-", "20240315/2024-03-15_P-.log"},
  };
  for (const auto& c : cases) {
    fs::remove_all(logs_);
    logging::SetLogFilePrefix(c.prefix);
    {
      FileSink sink(logging::LogDirectory(), c.name, L"log", true, 0);
      Write(sink, L"hello");
    }
    EXPECT_EQ((std::vector<std::string>{"20240315/", c.file}), Tree(logs_)) << c.name;
  }
}

TEST_F(LogFileTest, RpcNamesApplyThePrefix) {
  std::wstring name;
  logging::RpcEvents::Name(name);
  EXPECT_EQ(L"events", name);
  logging::SetLogFilePrefix(L"App");
  logging::RpcErrors::Name(name);
  EXPECT_EQ(L"App-errors", name);
  logging::RpcEvents::Ext(name);
  EXPECT_EQ(L"log", name);
  EXPECT_EQ(env_.Folder() + L"/logs", logging::LogDirectory());
}

TEST_F(LogFileTest, ChoosesThePartToAppendTo) {
  const std::string day = logs_ + "/20240315/";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::size_t>> existing;
    const char* expected;
  } cases[] = {
      {"none", {}, "2024-03-15_events.log"},
      {"part 1 not full", {{"2024-03-15_events.log", 100}, {"2024-03-15_events_001.log", 10}},
       "2024-03-15_events_001.log"},
      {"part 1 full", {{"2024-03-15_events.log", 100}, {"2024-03-15_events_001.log", 100}},
       "2024-03-15_events_002.log"},
      {"two digits ignored", {{"2024-03-15_events_01.log", 100}}, "2024-03-15_events.log"},
      {"part 999 full", {{"2024-03-15_events_999.log", 100}}, "2024-03-15_events_1000.log"},
      {"part 12345", {{"2024-03-15_events_12345.log", 1}}, "2024-03-15_events_12345.log"},
  };
  for (const auto& c : cases) {
    fs::remove_all(logs_);
    for (const auto& f : c.existing) WriteFile(day + f.first, f.second);
    {
      FileSink sink(Logs(), L"events", L"log", true, 0);
      sink.SetFileSize(100);
      Write(sink, L"line");
      std::lock_guard<std::mutex> lock(sink.File()->mutex);
      EXPECT_EQ(day + c.expected, sink.File()->currentPath) << c.name;
    }
    EXPECT_THAT(ReadFile(day + c.expected), ::testing::EndsWith("line\n")) << c.name;
  }
}

TEST_F(LogFileTest, RotatesAtTheSizeLimitAndAtMidnight) {
  FileSink sink(Logs(), L"events", L"log", true, 0);
  sink.SetFileSize(1);
  sink.SetFileSize(0);  // ignored
  sink.SetFileSize(200);
  env_.clock.SetLocal(2024, 3, 15, 23, 59, 58);
  for (int i = 0; i < 3; ++i) Write(sink, L"a line long enough to fill the part quickly, one hundred and more characters of text.......");
  EXPECT_THAT(Tree(logs_), ::testing::ElementsAre("20240315/", "20240315/2024-03-15_events.log",
                                                  "20240315/2024-03-15_events_001.log"));
  env_.clock.AdvanceMicros(3000000);
  Write(sink, L"after midnight");
  EXPECT_THAT(ReadFile(logs_ + "/20240316/2024-03-16_events.log"), ::testing::HasSubstr("after midnight"));
}

TEST_F(LogFileTest, BufferedTextBeforeMidnightGoesToTheNewDay) {
  FileSink sink(Logs(), L"events", L"log", true, 0);
  sink.SetBufferSize(1 << 20);
  env_.clock.SetLocal(2024, 3, 15, 23, 59, 59);
  Write(sink, L"first");  // the first record of a file object is written at once
  Write(sink, L"buffered");
  EXPECT_EQ(std::string::npos, ReadFile(logs_ + "/20240315/2024-03-15_events.log").find("buffered"));
  env_.clock.AdvanceMicros(2000000);
  sink.Flush();
  EXPECT_THAT(ReadFile(logs_ + "/20240316/2024-03-16_events.log"), ::testing::HasSubstr("buffered"));
}

TEST_F(LogFileTest, DailyPartLimitDeletesTheLowestParts) {
  const std::string day = logs_ + "/20240315/";
  WriteFile(day + "2024-03-15_events.log", 100);
  for (int i = 1; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "2024-03-15_events_%03d.log", i);
    WriteFile(day + name, 100);
  }
  FileSink sink(Logs(), L"events", L"log", true, 0);
  sink.SetFileSize(100);
  Write(sink, L"x");
  EXPECT_FALSE(fs::exists(day + "2024-03-15_events.log"));
  EXPECT_TRUE(fs::exists(day + "2024-03-15_events_001.log"));
  EXPECT_TRUE(fs::exists(day + "2024-03-15_events_020.log"));
  EXPECT_EQ(20u, Tree(logs_).size() - 1);
}

// A flood of lines, far more than a day's parts hold, fills those parts and
// no more: at any time the day folder holds at most the parts per day, each
// at most the part size plus one write-out (one line unbuffered; the buffer
// and the line that filled it when buffered).
TEST_F(LogFileTest, DailyPartLimitBoundsTheDiskUsedByAFlood) {
  constexpr std::uint64_t kPart = 64 * 1024;
  constexpr int kParts = 4;
  constexpr std::uint64_t kLimit = kParts * kPart;
  constexpr std::uint64_t kLine = 512;  // one formatted line of the flood, at most
  const std::wstring message = L"SEND ObtainConnectionPong... " + std::wstring(300, L'x');
  const struct {
    const char* name;
    std::uint64_t buffer;  // characters, all ASCII here
  } cases[] = {{"unbuffered", 0}, {"buffered", 16 * 1024}};
  env_.settings->partsPerDay = kParts;
  for (const auto& c : cases) {
    fs::remove_all(logs_);
    FileSink sink(Logs(), L"events", L"log", true, 0);
    sink.SetFileSize(kPart);
    sink.SetBufferSize(c.buffer);
    const std::uint64_t bound = kParts * (kPart + c.buffer + kLine);
    std::uint64_t sent = 0, most = 0;
    while (sent < 50 * kLimit) {
      for (int i = 0; i < 100; ++i) Write(sink, message.c_str());
      sent += 100 * message.size();
      std::uint64_t total = 0;
      for (const auto& e : fs::recursive_directory_iterator(logs_)) {
        if (e.is_regular_file()) total += e.file_size();
      }
      most = std::max(most, total);
      ASSERT_LE(total, bound) << c.name << " after " << sent << " bytes of messages";
    }
    EXPECT_EQ(static_cast<std::size_t>(kParts + 1), Tree(logs_).size()) << c.name;  // the day folder and its parts
    EXPECT_GE(most, kLimit - kPart) << c.name << ": the parts did fill";
  }
}

TEST_F(LogFileTest, CleansUpExpiredDayFolders) {
  const char* days[] = {"20240310", "20240311", "20240229", "20230229x", "2024-03-01", "20241301", "20240315"};
  for (const char* d : days) {
    WriteFile(logs_ + "/" + d + "/" + std::string(d).substr(0, 4) + "-00-00_events.log", 1);
  }
  WriteFile(logs_ + "/20240229/2024-02-29_Other-events.log", 1);
  FileSink sink(Logs(), L"events", L"log", true, 0);
  Write(sink, L"x");
  const auto tree = Tree(logs_);
  // 20240310 is 5 days old: removed; 20240311 (4 days) stays; 20240229 keeps
  // only the other log's file; folders that are no date stay untouched.
  EXPECT_THAT(tree, ::testing::Not(::testing::Contains("20240310/")));
  EXPECT_THAT(tree, ::testing::Contains("20240311/"));
  EXPECT_THAT(tree, ::testing::Contains("20240229/2024-02-29_Other-events.log"));
  EXPECT_THAT(tree, ::testing::Not(::testing::Contains("20240229/2024-00-00_events.log")));
  EXPECT_THAT(tree, ::testing::Contains("2024-03-01/"));
  EXPECT_THAT(tree, ::testing::Contains("20241301/"));
  EXPECT_THAT(tree, ::testing::Contains("20230229x/"));
}

TEST_F(LogFileTest, KeepDaysSettings) {
  WriteFile(logs_ + "/20240101/2024-01-01_events.log", 1);
  {
    FileSink sink(Logs(), L"events", L"log", true, -3);
    EXPECT_EQ(0, sink.File()->keepDays);
    Write(sink, L"x");
  }
  EXPECT_TRUE(fs::exists(logs_ + "/20240101"));
  env_.settings->keepDays = 7;
  FileSink sink(Logs(), L"events", L"log", true, 0);
  EXPECT_EQ(7, sink.File()->keepDays);
}

TEST_F(LogFileTest, NonDailyFileIsRecreatedWhenDeleted) {
  FileSink sink(Logs(), L"plain", L"txt", false, 0);
  sink.SetFileSize(1);
  Write(sink, L"one");
  Write(sink, L"two");
  const std::string path = logs_ + "/plain.txt";
  EXPECT_THAT(ReadFile(path), ::testing::MatchesRegex(".*one\n.*two\n"));
  fs::remove(path);
  Write(sink, L"three");
  EXPECT_THAT(ReadFile(path), ::testing::MatchesRegex(".*three\n"));
}

TEST_F(LogFileTest, SinksOfOneNameShareOneFile) {
  FileSink a(Logs(), L"events", L"log", true, 0);
  FileSink b(Logs(), L"events", L"log", true, 0);
  EXPECT_EQ(a.File(), b.File());
  Write(a, L"from a");
  Write(b, L"from b");
  EXPECT_THAT(ReadFile(logs_ + "/20240315/2024-03-15_events.log"),
              ::testing::MatchesRegex(".*from a\n.*from b\n"));
}

TEST_F(LogFileTest, RelativeFolderIsPlacedBesideTheLibrary) {
  auto file = AcquireLogFile(L"logs", L"relative-test", L"log", true, 0);
  EXPECT_EQ(detail::JoinPath(detail::PathToUtf8(filesystem::ExtractCurrentDirectory()), "logs"), file->directory);
}

// Without settings of its own, logging finds its folder by the library's
// data-folder lookup: the configured folder (variables expanded) comes
// before VURI_DATADIR.
TEST(LogDirectoryTest, FollowsTheDataFolderLookup) {
  static std::wstring configured;
  filesystem::detail::SetSettingReader([](const std::wstring& key) {
    return key == L"Ядро.Сервер приложений.КаталогДанных" ? configured : std::wstring();
  });
  SetLogSettings(nullptr);
  const char* old_data_dir = std::getenv("VURI_DATADIR");
  const std::string saved = old_data_dir ? old_data_dir : "";
  ::setenv("VURI_DATADIR", "/var/lib/vuri-from-env", 1);
  ::setenv("VURI_LOG_DIRECTORY_TEST_ROOT", "/srv/vuri", 1);
  const struct {
    const wchar_t* configured;
    const wchar_t* expected;
  } cases[] = {
      {L"/opt/данные", L"/opt/данные/logs"},
      {L"$VURI_LOG_DIRECTORY_TEST_ROOT/data", L"/srv/vuri/data/logs"},
      {L"${VURI_LOG_DIRECTORY_TEST_ROOT}/", L"/srv/vuri/logs"},
      {L"", L"/var/lib/vuri-from-env/logs"},
  };
  for (const auto& c : cases) {
    configured = c.configured;
    EXPECT_EQ(c.expected, logging::LogDirectory()) << "configured: " << c.configured;
  }
  filesystem::detail::SetSettingReader(nullptr);
  ::unsetenv("VURI_LOG_DIRECTORY_TEST_ROOT");
  if (old_data_dir) {
    ::setenv("VURI_DATADIR", saved.c_str(), 1);
  } else {
    ::unsetenv("VURI_DATADIR");
  }
}

TEST_F(LogFileTest, TextThatCannotBeWrittenIsKeptForTheNextAttempt) {
  // The log folder's place is taken by a file: nothing can be opened.
  WriteFile(logs_, 1);
  FileSink sink(Logs(), L"events", L"log", true, 0);
  Write(sink, L"kept while the folder is missing");
  {
    std::lock_guard<std::mutex> lock(sink.File()->mutex);
    EXPECT_NE(0u, sink.File()->pendingLength);
  }
  fs::remove(logs_);
  Write(sink, L"later");
  EXPECT_THAT(ReadFile(logs_ + "/20240315/2024-03-15_events.log"),
              ::testing::MatchesRegex(".*kept while the folder is missing\n.*later\n"));
}

TEST_F(LogFileTest, AsyncBufferSizeFromSettings) {
  const struct {
    long long setting;
    std::uint64_t threshold;
  } cases[] = {{10, 65536}, {100, 102400}, {5120, 5242880}};
  for (const auto& c : cases) {
    env_.settings->bufferSize = c.setting;
    FileSink sink(Logs(), L"events", L"log", true, 0);
    sink.SetAsync();
    EXPECT_EQ(c.threshold, sink.File()->bufferThreshold) << c.setting;
  }
}

TEST_F(LogFileTest, LineLayout) {
  auto log = std::make_shared<testing::CapturingSink::Log>();
  env_.clock.SetLocal(2024, 3, 15, 7, 8, 9, 123456);
  auto context = ThreadContext::CloneCurrent();
  const auto scope_none = ThreadContext::SetScoped(ImmutablePtr<ThreadContext>(std::move(context)));
  struct Case {
    const char* name;
    int type;
    const wchar_t* method;
    std::int64_t method_id;
    int period;
    const wchar_t* expected_tail;
  } cases[] = {
      {"plain", 0, L"", -1, -1, L"\tINFO\tmessage"},
      {"type 7", 7, L"", -1, -1, L"\tOTHER\tmessage"},
      {"method without id", 2, L"Do", -1, -1, L"\tERROR\tDo\tmessage"},
      {"method with id 0", 1, L"Do", 0, -1, L"\tWARNING\tDo/0\tmessage"},
      {"exec period", 0, L"", -1, 15, L"\tINFO\tmessage [exec_period] 15"},
  };
  for (const auto& c : cases) {
    auto ctx = ThreadContext::CloneCurrent();
    detail::AssignText(ctx->MethodName, c.method);
    ctx->MethodId = c.method_id;
    const auto scope = ThreadContext::SetScopedWithThreadId(ImmutablePtr<ThreadContext>(std::move(ctx)));
    LogRecord r = LogRecord::Create(logging::kLogMinimal, L"message");
    r.SetMessageType(c.type);
    r.SetMemoryUsage(4096);
    if (c.period >= 0) r.SetExecPeriod(LogDuration{c.period, 0});
    std::wstring text;
    StlContainerAllocator<std::wstring> a(text);
    FormatLogRecordText(a, r);
    text.resize(a.End());
    const std::wstring expected = L"07:08:09.123\t[" + std::to_wstring(r.GetGlobalContext()->ProcessId) + L"][" +
                                  std::to_wstring(r.GetThreadContext()->ThreadId) + L"]\t4096" +
                                  c.expected_tail;
    EXPECT_EQ(expected, text) << c.name;
  }
}

}  // namespace
}  // namespace log
}  // namespace vuri
