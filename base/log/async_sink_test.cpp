#include "base/log/async_sink.h"

#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"

namespace vuri {
namespace log {
namespace {

using testing::CapturingSink;

// A target that can hold the writer inside Send and fail on request.
class GateSink final : public Sink {
 public:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool hold = false;
    bool holding = false;
    int failAt = -1;  // index of the record that throws
    int seen = 0;
    int flushes = 0;
    std::vector<std::wstring> messages;
    std::vector<int> types;
  };
  explicit GateSink(std::shared_ptr<State> s) : s_(std::move(s)) {}
  void Send(const LogRecord& r) override { Take(r); }
  void Send(LogRecord&& r) override { Take(r); }
  void Flush() override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    ++s_->flushes;
  }

 private:
  void Take(const LogRecord& r) {
    std::unique_lock<std::mutex> lock(s_->mutex);
    const int index = s_->seen++;
    if (index == s_->failAt) throw std::runtime_error("target failed");
    s_->messages.push_back(r.Message().to_string());
    s_->types.push_back(r.MessageType());
    if (s_->hold) {
      s_->holding = true;
      s_->cv.notify_all();
      s_->cv.wait(lock, [this] { return !s_->hold; });
      s_->holding = false;
    }
  }
  std::shared_ptr<State> s_;
};

class AsyncSinkTest : public ::testing::Test {
 protected:
  AsyncSinkTest()
      : state_(std::make_shared<GateSink::State>()),
        writer_log_(std::make_shared<CapturingSink::Log>()),
        sink_(std::make_unique<AsyncSink>(std::chrono::seconds(3600), std::make_unique<GateSink>(state_),
                                          std::make_shared<Pipeline>(std::make_unique<CapturingSink>(writer_log_)))) {}

  LogRecord Record(const std::wstring& text) { return LogRecord::Create(logging::kLogMinimal, text); }
  // Sends a record that holds the writer inside the target until Release().
  void HoldWriter() {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->hold = true;
    }
    sink_->Send(Record(L"blocker"));
    std::unique_lock<std::mutex> lock(state_->mutex);
    ASSERT_TRUE(state_->cv.wait_for(lock, std::chrono::seconds(30), [this] { return state_->holding; }));
  }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hold = false;
    state_->cv.notify_all();
  }

  testing::LogTestEnvironment env_;
  std::shared_ptr<GateSink::State> state_;
  std::shared_ptr<CapturingSink::Log> writer_log_;
  std::unique_ptr<AsyncSink> sink_;
};

int ThreadsNamed(const char* name) {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/task");
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string text;
    std::getline(comm, text);
    count += text == name;
  }
  ::closedir(dir);
  return count;
}

TEST_F(AsyncSinkTest, FlushWithoutRecordsReturnsAtOnceAndStartsNothing) {
  sink_->Flush();
  EXPECT_EQ(0, ThreadsNamed("LogSink"));
}

TEST_F(AsyncSinkTest, ConcurrentFirstSendsStartOneWriter) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([this] { sink_->Send(Record(L"x")); });
  for (auto& t : threads) t.join();
  sink_->Flush();
  EXPECT_EQ(1, ThreadsNamed("LogSink"));
  EXPECT_EQ(4u, state_->messages.size());
  EXPECT_GE(state_->flushes, 1);
}

TEST_F(AsyncSinkTest, FullQueueDropsAndReportsTheCount) {
  HoldWriter();
  for (std::size_t i = 0; i < AsyncSink::kMaxQueuedRecords + 1; ++i) sink_->Send(Record(L"r"));
  Release();
  sink_->Flush();
  ASSERT_EQ(1 + AsyncSink::kMaxQueuedRecords + 1, state_->messages.size());
  EXPECT_EQ(L"1 log records missed due to AsyncSink overflow", state_->messages.back());
  EXPECT_EQ(1, state_->types.back());
}

TEST_F(AsyncSinkTest, OversizedRecordIsDroppedAndTheCountDiscardedOnAnEmptyDrain) {
  sink_->Send(Record(std::wstring(13107200, L'a')));
  sink_->Flush();
  sink_->Send(Record(L"after"));
  sink_->Flush();
  EXPECT_EQ(std::vector<std::wstring>{L"after"}, state_->messages);
}

TEST_F(AsyncSinkTest, TargetFailureEndsTheBatchAndIsLoggedOnTheWriter) {
  HoldWriter();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->failAt = 2;  // the second record of the next batch
  }
  for (int i = 1; i <= 5; ++i) sink_->Send(Record(L"r" + std::to_wstring(i)));
  Release();
  sink_->Flush();
  EXPECT_EQ((std::vector<std::wstring>{L"blocker", L"r1"}), state_->messages);
  EXPECT_EQ(std::vector<std::wstring>{L"Исключение при отправке из AsyncSink: target failed"},
            writer_log_->Messages());
  EXPECT_TRUE(env_.log->Messages().empty());
}

TEST_F(AsyncSinkTest, DestructionDeliversQueuedRecordsAndFlushes) {
  HoldWriter();
  sink_->Send(Record(L"queued"));
  Release();
  sink_.reset();
  EXPECT_EQ((std::vector<std::wstring>{L"blocker", L"queued"}), state_->messages);
  EXPECT_GE(state_->flushes, 1);
}

}  // namespace
}  // namespace log
}  // namespace vuri
