#include "base/system/resizable_thread_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <boost/thread/exceptions.hpp>
#include <gtest/gtest.h>

#include "base/http/session.h"
#include "base/system/task_queue.h"
#include "base/system/thread_name.h"

namespace vuri {
namespace {

using namespace std::chrono_literals;

// Polls |done| for up to ten seconds.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class CountingHandler : public ThreadPoolEventHandler {
 public:
  void OnThreadStarted() override { ++started; }
  void OnThreadStopped() override { ++stopped; }
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
};

// A worker that records its thread's name and, while the gate is closed,
// holds each call until the gate opens.
class GatedWorker {
 public:
  void operator()() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      names_.insert(GetCurrentThreadName());
      const wchar_t* permission = Session::Get(L"RPC_PERMISSION");
      permissions_.insert(permission ? permission : L"(none)");
    }
    ++calls_;
    std::unique_lock<std::mutex> lock(mutex_);
    ++inside_;
    opened_.wait_for(lock, 10s, [this] { return open_; });
    --inside_;
    lock.unlock();
    std::this_thread::sleep_for(1ms);
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  int Inside() {
    std::lock_guard<std::mutex> lock(mutex_);
    return inside_;
  }
  std::set<std::wstring> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }
  std::set<std::wstring> Permissions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return permissions_;
  }
  std::atomic<int> calls_{0};

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int inside_ = 0;
  std::set<std::wstring> names_;
  std::set<std::wstring> permissions_;
};

TEST(ResizableThreadManagerTest, StartsNamedThreads) {
  struct Case {
    std::wstring name;
    std::wstring expected;
  } cases[] = {{L"Workers", L"Workers"}, {L"", L"ThreadPool"}};
  for (const Case& c : cases) {
    GatedWorker worker;
    worker.Open();
    CountingHandler handler;
    ResizableThreadManager manager(c.name);
    manager.Init([&] { worker(); }, &handler);
    manager.SetThreadCount(3);
    manager.WaitForResized();
    EXPECT_EQ(3u, manager.ThreadCount());
    EXPECT_EQ(3u, manager.ThreadIDs().size());
    EXPECT_TRUE(Eventually([&] { return worker.calls_ >= 3 && handler.started == 3; }));
    manager.Stop();
    EXPECT_EQ(std::set<std::wstring>{c.expected}, worker.Names());
    EXPECT_EQ(std::set<std::wstring>{L"yes"}, worker.Permissions()) << "RPC_PERMISSION";
    EXPECT_EQ(3, handler.started.load());
    EXPECT_EQ(3, handler.stopped.load());
    EXPECT_TRUE(manager.ThreadIDs().empty());
  }
}

TEST(ResizableThreadManagerTest, ShrinkingWaitsForTheCurrentUnitOfWork) {
  GatedWorker worker;
  ResizableThreadManager manager(L"Shrink");
  manager.Init([&] { worker(); }, nullptr);
  manager.SetThreadCount(3);
  manager.WaitForResized();
  ASSERT_TRUE(Eventually([&] { return worker.Inside() == 3; }));
  manager.SetThreadCount(1);
  EXPECT_EQ(3u, manager.ThreadCount()) << "no thread can retire inside the worker";
  worker.Open();
  manager.WaitForResized();
  EXPECT_EQ(1u, manager.ThreadCount());
  EXPECT_TRUE(Eventually([&] { return manager.ThreadIDs().size() == 1; }));
  manager.Stop();
}

TEST(ResizableThreadManagerTest, RestartAfterStop) {
  GatedWorker worker;
  worker.Open();
  ResizableThreadManager manager(L"Restart");
  manager.Init([&] { worker(); }, nullptr);
  manager.SetThreadCount(2);
  manager.WaitForResized();
  manager.Stop();
  EXPECT_TRUE(manager.IsTerminated());
  EXPECT_EQ(0u, manager.ThreadCount());

  // The same count only clears the terminated state.
  manager.SetThreadCount(2);
  EXPECT_FALSE(manager.IsTerminated());
  EXPECT_EQ(0u, manager.ThreadCount());
  EXPECT_TRUE(manager.ThreadIDs().empty());

  // A different count starts the owed threads and the difference.
  manager.SetThreadCount(3);
  manager.WaitForResized();
  EXPECT_EQ(3u, manager.ThreadCount());
  EXPECT_EQ(3u, manager.ThreadIDs().size());
  manager.Stop();
}

TEST(ResizableThreadManagerTest, ZeroCountKeepsTerminated) {
  ResizableThreadManager manager(L"Zero");
  manager.Init([] {}, nullptr);
  manager.Terminate();
  manager.SetThreadCount(0);
  EXPECT_TRUE(manager.IsTerminated());
  manager.SetThreadCount(1);
  EXPECT_FALSE(manager.IsTerminated());
  manager.Stop();
}

TEST(ResizableThreadManagerTest, StopFromAWorkerThreadThrows) {
  ResizableThreadManager manager(L"SelfJoin");
  std::atomic<bool> tried{false};
  std::atomic<bool> done{false};
  std::string message;
  manager.Init(
      [&] {
        if (tried.exchange(true)) return;
        try {
          manager.Stop();
        } catch (const boost::thread_resource_error& e) {
          message = e.what();
        } catch (const std::exception& e) {
          message = std::string("other: ") + e.what();
        } catch (...) {
          message = "unknown";
        }
        if (message.empty()) message = "nothing thrown";
        done = true;
      },
      nullptr);
  manager.SetThreadCount(1);
  ASSERT_TRUE(Eventually([&] { return done.load(); }));
  manager.Stop();
  EXPECT_NE(std::string::npos, message.find("trying joining itself")) << message;
}

TEST(ResizableThreadManagerTest, DestroyingARunningManagerIsSafe) {
  std::atomic<int> calls{0};
  {
    ResizableThreadManager manager(L"Detached");
    manager.Init(
        [&] {
          ++calls;
          std::this_thread::sleep_for(1ms);
        },
        nullptr);
    manager.SetThreadCount(2);
    manager.WaitForResized();
  }
  // The detached threads leave after their current call.
  const int seen = calls.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(calls.load(), seen + 2);
}

TEST(TaskQueuePolicyTest, QueueAndCount) {
  TaskQueuePolicy policy;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nullptr, policy.GetTask());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  FunctionObjectTask a([] {}), b([] {});
  EXPECT_EQ(1u, policy.AddTask(&a));
  EXPECT_EQ(2u, policy.AddTask(&b));
  EXPECT_EQ(2u, policy.TasksCount());
  EXPECT_TRUE(policy.TimedWait(10));
  EXPECT_TRUE(policy.TimedWait(10));
  EXPECT_FALSE(policy.TimedWait(10));
  EXPECT_EQ(&a, policy.GetTask());
  EXPECT_EQ(&b, policy.GetTask());
  EXPECT_EQ(nullptr, policy.GetTask());
  policy.OnTaskExecuted(&a);

  FunctionObjectTask empty{std::function<void()>()};
  empty.Execute();  // a no-op
}

TEST(TaskQueuePolicyTest, PoolRunsEveryTaskOnce) {
  constexpr int kTasks = 1000;
  TaskQueuePolicy policy;
  std::atomic<int> runs[kTasks] = {};
  std::vector<std::unique_ptr<FunctionObjectTask>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.push_back(std::make_unique<FunctionObjectTask>([&runs, i] { ++runs[i]; }));
  }
  std::atomic<int> executed{0};
  ResizableThreadManager manager(L"Pool");
  manager.Init(
      [&] {
        if (!policy.TimedWait(10)) return;
        if (Task* task = policy.GetTask()) {
          task->Execute();
          policy.OnTaskExecuted(task);
          ++executed;
        }
      },
      nullptr);
  manager.SetThreadCount(4);
  for (auto& task : tasks) policy.AddTask(task.get());
  ASSERT_TRUE(Eventually([&] { return executed == kTasks; }));
  manager.Stop();
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(1, runs[i].load()) << "task " << i;
}

}  // namespace
}  // namespace vuri
