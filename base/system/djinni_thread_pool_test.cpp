#include "base/system/djinni_thread_pool.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/thread_name.h"

namespace vuri {
namespace djinni_util {
namespace detail {
namespace {

using namespace std::chrono_literals;

// Threads of this process that the kernel knows as "DjinniBridge".
int BridgeThreadsAlive() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "DjinniBridge") ++count;
  }
  closedir(dir);
  return count;
}

// Records the thread it ran on and its name.
class RecordingTask : public DjinniTaskBase {
 public:
  void Run() override {
    thread = std::this_thread::get_id();
    tid = syscall(SYS_gettid);
    name = GetCurrentThreadName();
  }
  std::thread::id thread;
  long tid = 0;
  std::wstring name;
};

TEST(DjinniThreadPoolTest, ConsecutiveTasksReuseOneThread) {
  auto pool = std::make_shared<DjinniThreadPool>();
  RecordingTask first, second;
  pool->ExecuteTask(first);
  EXPECT_EQ(1u, pool->IdleThreadCount());
  pool->ExecuteTask(second);
  EXPECT_EQ(1u, pool->IdleThreadCount());
  EXPECT_EQ(first.thread, second.thread);
  EXPECT_NE(std::this_thread::get_id(), first.thread);
  EXPECT_EQ(L"DjinniBridge", first.name);
}

// Holds every task until |expected| tasks run at the same time.
class GatheringTask : public DjinniTaskBase {
 public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable all_in;
    int inside = 0;
    std::set<std::thread::id> threads;
  };
  GatheringTask(Gate& gate, int expected) : gate_(gate), expected_(expected) {}
  void Run() override {
    std::unique_lock<std::mutex> lock(gate_.mutex);
    gate_.threads.insert(std::this_thread::get_id());
    ++gate_.inside;
    gate_.all_in.notify_all();
    gathered = gate_.all_in.wait_for(lock, 10s, [this] { return gate_.inside >= expected_; });
  }
  bool gathered = false;

 private:
  Gate& gate_;
  int expected_;
};

TEST(DjinniThreadPoolTest, ElevenConcurrentTasksLeaveTenParked) {
  auto pool = std::make_shared<DjinniThreadPool>();
  constexpr int kCallers = 11;
  GatheringTask::Gate gate;
  std::vector<std::unique_ptr<GatheringTask>> tasks;
  for (int i = 0; i < kCallers; ++i) tasks.push_back(std::make_unique<GatheringTask>(gate, kCallers));
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] { pool->ExecuteTask(*tasks[i]); });
  }
  for (auto& t : callers) t.join();
  for (int i = 0; i < kCallers; ++i) EXPECT_TRUE(tasks[i]->gathered) << "task " << i;
  EXPECT_EQ(static_cast<size_t>(kCallers), gate.threads.size()) << "one bridge thread per caller";
  EXPECT_EQ(10u, pool->IdleThreadCount());
  EXPECT_EQ(10, BridgeThreadsAlive()) << "the eleventh thread must be stopped and joined";

  pool->SetMaxIdleThreadCount(0);
  EXPECT_EQ(0u, pool->IdleThreadCount());
  EXPECT_EQ(0, BridgeThreadsAlive());

  RecordingTask a, b;
  pool->ExecuteTask(a);
  pool->ExecuteTask(b);
  EXPECT_EQ(0u, pool->IdleThreadCount());
  EXPECT_NE(a.tid, b.tid) << "with no room to park, every call gets a new thread";
  EXPECT_EQ(0, BridgeThreadsAlive());
}

TEST(DjinniThreadPoolTest, DefaultPoolAndPerThreadSwitch) {
  RecordingTask task;
  DjinniThreadPool::GetDefault()->ExecuteTask(task);
  EXPECT_EQ(L"DjinniBridge", task.name);
  EXPECT_EQ(DjinniThreadPool::GetDefault(), DjinniThreadPool::GetDefault());

  EXPECT_FALSE(IsThreadedNativeBridgeEnabled());
  EnableThreadedNativeBridges();
  EXPECT_TRUE(IsThreadedNativeBridgeEnabled());
  bool other = true;
  std::thread t([&] { other = IsThreadedNativeBridgeEnabled(); });
  t.join();
  EXPECT_FALSE(other) << "the switch is per thread";
}

}  // namespace
}  // namespace detail
}  // namespace djinni_util
}  // namespace vuri
