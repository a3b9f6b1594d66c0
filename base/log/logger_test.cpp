#include "base/log/logger.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/datetime/date_time.h"
#include "base/http/statistics.h"
#include "base/log/default_pipelines.h"
#include "base/log/error_log.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace log {
namespace {

using testing::CapturingSink;

// Records every statistics unit while registered.
class RecordingStorage : public stats::StatisticStorageTemplate {
 public:
  void AddUnit(const stats::StatisticUnit& unit) override { units.push_back(unit); }
  std::vector<stats::StatisticUnit> units;
};

class LoggerTest : public ::testing::Test {
 protected:
  LogRecord Record(const wchar_t* text, int type = 0) {
    LogRecord r = LogRecord::Create(logging::kLogMinimal, text);
    r.SetMessageType(type);
    return r;
  }
  std::shared_ptr<Pipeline> Capturing(std::shared_ptr<CapturingSink::Log> log) {
    return std::make_shared<Pipeline>(std::make_unique<CapturingSink>(std::move(log)));
  }
  testing::LogTestEnvironment env_;
};

TEST_F(LoggerTest, SubmitGoesToTheGlobalPipeline) {
  LogRecord r = Record(L"hello");
  Submit(std::move(r));
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(std::vector<std::wstring>{L"hello"}, env_.log->Messages());
  Submit(LogRecord());
  EXPECT_EQ(1u, env_.log->Size());
}

TEST_F(LoggerTest, ThreadPipelineAndFilter) {
  auto own = std::make_shared<CapturingSink::Log>();
  Logger& logger = Logger::Instance();
  struct Case {
    const char* name;
    RecordFilter filter;
    bool to_own;
  } cases[] = {
      {"no filter", RecordFilter(), true},
      {"filter refuses", [](const LogRecord&) { return false; }, false},
      {"filter throws", [](const LogRecord&) -> bool { throw 1; }, false},
      {"filter accepts", [](const LogRecord&) { return true; }, true},
  };
  for (const auto& c : cases) {
    const auto saved = logger.SaveThreadPipeline();
    logger.SetThreadPipeline(Capturing(own), c.filter);
    const std::size_t own_before = own->Size();
    const std::size_t global_before = env_.log->Size();
    Submit(Record(L"r"));
    EXPECT_EQ(c.to_own ? 1u : 0u, own->Size() - own_before) << c.name;
    EXPECT_EQ(c.to_own ? 0u : 1u, env_.log->Size() - global_before) << c.name;
  }
  EXPECT_FALSE(logger.GetThreadPipeline());
}

TEST_F(LoggerTest, ScopesRestoreThePreviousPair) {
  Logger& logger = Logger::Instance();
  auto first = std::make_shared<Pipeline>();
  auto second = std::make_shared<Pipeline>();
  {
    const auto outer = logger.SetThreadPipelineScoped(first);
    EXPECT_EQ(first, logger.GetThreadPipeline());
    {
      auto inner = logger.SetThreadPipelineScoped(second);
      ThreadPipelineScope moved(std::move(inner));
      EXPECT_EQ(second, logger.GetThreadPipeline());
    }
    EXPECT_EQ(first, logger.GetThreadPipeline());
    {
      const auto saved = logger.SaveThreadPipeline();
      logger.SetThreadPipeline(second);
    }
    EXPECT_EQ(first, logger.GetThreadPipeline());
  }
  EXPECT_FALSE(logger.GetThreadPipeline());
}

TEST_F(LoggerTest, GlobalPipelineFlag) {
  Logger& logger = Logger::Instance();
  EXPECT_TRUE(logger.IsGlobalPipelineSet());
  logger.ResetGlobalPipeline();
  EXPECT_FALSE(logger.IsGlobalPipelineSet());
  logger.SetGlobalPipeline(Pipeline());
  EXPECT_TRUE(logger.IsGlobalPipelineSet());
  logger.SetGlobalPipeline(std::make_shared<Pipeline>(), false);
  EXPECT_FALSE(logger.IsGlobalPipelineSet());
  logger.SetGlobalPipeline(std::make_shared<Pipeline>(), true);
  logger.FlushOnExit();
  EXPECT_FALSE(logger.IsGlobalPipelineSet());
  EXPECT_TRUE(logger.GetGlobalPipeline()->Empty());
}

TEST_F(LoggerTest, WarningsAndErrorsMakeStatisticsUnits) {
  Factory::TemplateItem<stats::StatisticStorageTemplate, RecordingStorage, true> item(
      stats::GetStatisticStorageFactory());
  RecordingStorage& storage = item.Object();
  Submit(Record(L"info", 0));
  EXPECT_TRUE(storage.units.empty());
  Submit(Record(L"warning", 1));
  LogRecord error = Record(L"error", 2);
  error.SetFatalError();
  error.SetExternalAccessError();
  const LogTimestamp stamp = error.Timestamp();
  Submit(std::move(error));
  Submit(Record(L"plain error", 2));
  ASSERT_EQ(3u, storage.units.size());
  EXPECT_EQ(1, storage.units[0].code);
  EXPECT_EQ(5, storage.units[1].code);
  EXPECT_EQ(2, storage.units[2].code);
  EXPECT_EQ(stamp.Time, storage.units[1].time);
  EXPECT_EQ(stamp.UtcOffset, storage.units[1].utc_offset);
  EXPECT_EQ(stats::StatisticUnitType::LogMessage, storage.units[1].type);
}

TEST_F(LoggerTest, BuildSinkCallbacksJoinTheDefaultPipeline) {
  auto log = std::make_shared<CapturingSink::Log>();
  {
    RegBuildSinkCallback nothing([]() { return std::unique_ptr<Sink>(); });
    RegBuildSinkCallback throwing([]() -> std::unique_ptr<Sink> { throw 1; });
    RegBuildSinkCallback capturing([log]() { return std::make_unique<CapturingSink>(log); });
    RegBuildSinkCallback empty{BuildSinkCallback()};
    auto pipeline = CreateDefaultGlobalPipeline();
    EXPECT_EQ(3u, pipeline->Size());  // errors, events, the capturing sink
    Logger::Instance().SetGlobalPipeline(pipeline, false);
  }
  // The callbacks went: the global pipeline is empty and marked as set.
  EXPECT_TRUE(Logger::Instance().IsGlobalPipelineSet());
  EXPECT_TRUE(Logger::Instance().GetGlobalPipeline()->Empty());
}

TEST_F(LoggerTest, ThreadInitialiserCarriesPipelineAndContext) {
  Logger& logger = Logger::Instance();
  auto own = std::make_shared<CapturingSink::Log>();
  const auto scope = logger.SetThreadPipelineScoped(Capturing(own));
  auto init = MakeThreadLoggingInit();
  auto deinit = MakeThreadLoggingDeinit();
  std::int64_t number = 0;
  bool had_pipeline_after_deinit = true;
  std::thread worker([&] {
    init();
    Submit(Record(L"from worker"));
    number = ThreadContext::Get()->ThreadNumber;
    deinit();
    had_pipeline_after_deinit = static_cast<bool>(Logger::Instance().GetThreadPipeline());
  });
  worker.join();
  EXPECT_EQ(std::vector<std::wstring>{L"from worker"}, own->Messages());
  EXPECT_GT(number, 0);
  EXPECT_FALSE(had_pipeline_after_deinit);
}

// Run by LoadNoticeTest in a child process that has no locales.
TEST(LoadNoticeChild, LogsOneError) {
  if (std::getenv("VURI_LOAD_NOTICE_CHILD") == nullptr) GTEST_SKIP() << "run by LoadNoticeTest";
  ErrorMsg(L"an error of the program");
  Logger::Instance().Flush();
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Without the ru_RU.UTF-8 locale the library says so once, in the error log,
// and prints nothing to standard error.
TEST(LoadNoticeTest, MissingLocaleIsWrittenToTheErrorLogOnce) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/vuri_load_notice_XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  const fs::path root = pattern;
  fs::create_directories(root / "no-locales");
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LOCPATH=", 0) != 0 && entry.rfind("VURI_DATADIR=", 0) != 0 &&
        entry.rfind("VURI_LOG_REDIRECT_TARGET=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("LOCPATH=" + (root / "no-locales").string());
  env.push_back("VURI_DATADIR=" + (root / "data").string());
  env.push_back("VURI_LOAD_NOTICE_CHILD=1");
  // The C library keeps a few bytes of every locale it failed to find; that
  // is not this test's concern.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=LoadNoticeChild.*";
  char* argv[] = {&exe[0], &filter[0], nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, (root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(0, ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()));
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the child did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(root / "stderr");
  std::string errors;
  if (fs::exists(root / "data" / "logs")) {
    for (const auto& e : fs::recursive_directory_iterator(root / "data" / "logs")) {
      const std::string name = e.path().filename().string();
      if (name.size() > 11 && name.compare(name.size() - 11, 11, "_errors.log") == 0) errors += ReadAll(e.path());
    }
  }
  const std::string notice = "not available";
  EXPECT_EQ(1u, Count(errors, notice)) << errors;
  EXPECT_EQ(1u, Count(errors, "an error of the program")) << errors;
  EXPECT_LT(errors.find(notice), errors.find("an error of the program")) << errors;
  const std::string err = ReadAll(root / "stderr");
  EXPECT_EQ(std::string::npos, err.find("not available")) << err;
  fs::remove_all(root);
}

}  // namespace
}  // namespace log
}  // namespace vuri
