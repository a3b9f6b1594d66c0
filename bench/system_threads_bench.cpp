// Task throughput of the resizable worker-thread manager with its counted
// task queue, beside a plain mutex-and-condition-variable queue served by the
// same number of std::threads; and the post/wait round trip of
// vuri::Semaphore beside raw sem_post/sem_wait.

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/system/resizable_thread_manager.h"
#include "base/system/semaphore.h"
#include "base/system/task_queue.h"

namespace {

constexpr int kTasksPerBatch = 10000;

// Counts finished tasks and wakes the producer when a batch is complete.
class BatchCounter {
 public:
  void Start(int expected) {
    std::lock_guard<std::mutex> lock(mutex_);
    remaining_ = expected;
  }
  void TaskDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--remaining_ == 0) done_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return remaining_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int remaining_ = 0;
};

void BM_ResizablePool(benchmark::State& state) {
  const auto workers = static_cast<size_t>(state.range(0));
  vuri::TaskQueuePolicy queue;
  BatchCounter counter;
  std::vector<std::unique_ptr<vuri::FunctionObjectTask>> tasks;
  for (int i = 0; i < kTasksPerBatch; ++i) {
    tasks.push_back(std::make_unique<vuri::FunctionObjectTask>([&counter] { counter.TaskDone(); }));
  }
  vuri::ResizableThreadManager manager(L"BenchPool");
  manager.Init(
      [&queue] {
        if (!queue.TimedWait(20)) return;
        if (vuri::Task* task = queue.GetTask()) {
          task->Execute();
          queue.OnTaskExecuted(task);
        }
      },
      nullptr);
  manager.SetThreadCount(workers);
  manager.WaitForResized();
  for (auto _ : state) {
    counter.Start(kTasksPerBatch);
    for (auto& task : tasks) queue.AddTask(task.get());
    counter.Wait();
  }
  manager.Stop();
  state.SetItemsProcessed(state.iterations() * kTasksPerBatch);
}
BENCHMARK(BM_ResizablePool)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// Anchor: the same batch through a plain queue under a mutex and a
// condition variable, served by the same number of threads.
void BM_PlainMutexQueue(benchmark::State& state) {
  const auto workers = static_cast<size_t>(state.range(0));
  std::mutex mutex;
  std::condition_variable available;
  std::deque<std::function<void()>*> queue;
  bool stop = false;
  BatchCounter counter;
  std::vector<std::function<void()>> tasks(kTasksPerBatch, [&counter] { counter.TaskDone(); });
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      for (;;) {
        std::function<void()>* task;
        {
          std::unique_lock<std::mutex> lock(mutex);
          available.wait(lock, [&] { return stop || !queue.empty(); });
          if (queue.empty()) return;
          task = queue.front();
          queue.pop_front();
        }
        (*task)();
      }
    });
  }
  for (auto _ : state) {
    counter.Start(kTasksPerBatch);
    for (auto& task : tasks) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(&task);
      }
      available.notify_one();
    }
    counter.Wait();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  available.notify_all();
  for (auto& t : threads) t.join();
  state.SetItemsProcessed(state.iterations() * kTasksPerBatch);
}
BENCHMARK(BM_PlainMutexQueue)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_SemaphoreRoundTrip(benchmark::State& state) {
  vuri::Semaphore request(0), reply(0);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    for (;;) {
      request.Wait();
      if (stop.load()) return;
      reply.Post();
    }
  });
  for (auto _ : state) {
    request.Post();
    reply.Wait();
  }
  stop = true;
  request.Post();
  echo.join();
}
BENCHMARK(BM_SemaphoreRoundTrip)->UseRealTime();

// Anchor: the same ping-pong on raw POSIX semaphores.
void BM_RawSemRoundTrip(benchmark::State& state) {
  sem_t request, reply;
  sem_init(&request, 0, 0);
  sem_init(&reply, 0, 0);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    for (;;) {
      while (sem_wait(&request) != 0) {
      }
      if (stop.load()) return;
      sem_post(&reply);
    }
  });
  for (auto _ : state) {
    sem_post(&request);
    while (sem_wait(&reply) != 0) {
    }
  }
  stop = true;
  sem_post(&request);
  echo.join();
  sem_destroy(&request);
  sem_destroy(&reply);
}
BENCHMARK(BM_RawSemRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
