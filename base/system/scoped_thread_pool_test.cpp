#include "base/system/scoped_thread_pool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/thread_name.h"

namespace vuri {
namespace {

using namespace std::chrono_literals;

// Records the worker threads and names seen by the tasks of a batch.
struct Recorder {
  void Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
    names.insert(GetCurrentThreadName());
  }
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::set<std::wstring> names;
};

TEST(ScopedThreadPoolTest, WorkerCountIsTheSmallerOfTasksAndThreads) {
  struct Case {
    const char* label;
    size_t tasks;
    size_t threads;
    size_t expected_workers;
  } cases[] = {{"ten tasks, four threads", 10, 4, 4}, {"two tasks, eight threads", 2, 8, 2}};
  for (const Case& c : cases) {
    Recorder recorder;
    std::atomic<int> done{0};
    std::atomic<int> running{0};
    ScopedThreadPool pool(L"Batch", nullptr);
    pool.SetThreadCount(c.threads);
    for (size_t i = 0; i < c.tasks; ++i) {
      pool.AddTask([&] {
        recorder.Seen();
        ++running;
        // Keep each task busy until all workers had the chance to start.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (running.load() < static_cast<int>(c.expected_workers) &&
               std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(1ms);
        }
        ++done;
      });
    }
    pool.ExecuteTasks();
    EXPECT_EQ(static_cast<int>(c.tasks), done.load()) << c.label;
    EXPECT_EQ(c.expected_workers, recorder.threads.size()) << c.label;
    EXPECT_EQ(std::set<std::wstring>{L"Batch"}, recorder.names) << c.label;
    EXPECT_EQ(0u, recorder.threads.count(std::this_thread::get_id())) << c.label;
  }
}

TEST(ScopedThreadPoolTest, ExceptionsGoToTheCallbackAndTheBatchGoesOn) {
  std::mutex mutex;
  std::vector<std::string> caught;
  ScopedThreadPool pool(L"Throwing", [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_function_call&) {
      std::lock_guard<std::mutex> lock(mutex);
      caught.push_back("bad_function_call");
    } catch (const std::exception& ex) {
      std::lock_guard<std::mutex> lock(mutex);
      caught.push_back(ex.what());
    }
  });
  pool.SetThreadCount(1);  // one worker: a fixed order
  std::atomic<int> ran{0};
  pool.AddTask([&] { ++ran; });
  pool.AddTask([] { throw std::runtime_error("task failed"); });
  pool.AddTask(std::function<void()>());
  pool.AddTask([&] { ++ran; });
  pool.ExecuteTasks();
  EXPECT_EQ(2, ran.load());
  EXPECT_EQ((std::vector<std::string>{"task failed", "bad_function_call"}), caught);

  ScopedThreadPool silent(L"Silent", nullptr);
  silent.AddTask([] { throw 1; });
  silent.AddTask([&] { ++ran; });
  silent.SetThreadCount(1);
  silent.ExecuteTasks();
  EXPECT_EQ(3, ran.load()) << "without a callback the exception is dropped";
}

TEST(ScopedThreadPoolTest, NothingRunsWithoutTasksOrThreads) {
  std::atomic<int> ran{0};
  ScopedThreadPool pool(L"Idle", nullptr);
  const auto start = std::chrono::steady_clock::now();
  pool.ExecuteTasks();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  pool.SetThreadCount(0);
  for (int i = 0; i < 3; ++i) pool.AddTask([&] { ++ran; });
  pool.ExecuteTasks();
  EXPECT_EQ(0, ran.load());
  pool.SetThreadCount(2);
  pool.ExecuteTasks();
  EXPECT_EQ(3, ran.load()) << "the tasks stayed queued for the next run";
  pool.ExecuteTasks();
  EXPECT_EQ(3, ran.load()) << "a run empties the queue";
}

}  // namespace
}  // namespace vuri
