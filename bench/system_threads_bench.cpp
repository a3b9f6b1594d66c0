// Task throughput of the resizable worker-thread manager with its counted
// task queue, beside boost::asio::thread_pool posting the same tasks with the
// same number of threads; tasks of 0, 1 and 10 microseconds of work, each
// pair repeated and reported as the median. And the post/wait round trip of
// vuri::Semaphore beside raw sem_post/sem_wait.

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "base/system/resizable_thread_manager.h"
#include "base/system/semaphore.h"
#include "base/system/task_queue.h"

namespace {

constexpr int kTasksPerBatch = 4000;
constexpr int kRepetitions = 5;

// Counts finished tasks without a lock and wakes the producer once, when the
// batch is complete.
class BatchCounter {
 public:
  void Start(int expected) { remaining_.store(expected); }
  void TaskDone() {
    if (remaining_.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return remaining_.load() == 0; });
  }

 private:
  std::atomic<int> remaining_{0};
  std::mutex mutex_;
  std::condition_variable done_;
};

// The work of one task: spins for `micros` microseconds (none for 0).
void Work(int micros) {
  if (micros == 0) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
  while (std::chrono::steady_clock::now() < until) {
  }
}

void PoolArgs(benchmark::internal::Benchmark* b) {
  for (int micros : {0, 1, 10})
    for (int workers : {1, 2, 4}) b->Args({workers, micros});
  b->ArgNames({"workers", "task_us"});
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->UseRealTime();
}

void BM_ResizablePool(benchmark::State& state) {
  const auto workers = static_cast<size_t>(state.range(0));
  const int micros = static_cast<int>(state.range(1));
  vuri::TaskQueuePolicy queue;
  BatchCounter counter;
  std::vector<std::unique_ptr<vuri::FunctionObjectTask>> tasks;
  for (int i = 0; i < kTasksPerBatch; ++i) {
    tasks.push_back(std::make_unique<vuri::FunctionObjectTask>([&counter, micros] {
      Work(micros);
      counter.TaskDone();
    }));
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
BENCHMARK(BM_ResizablePool)->Apply(PoolArgs);

// Anchor: the same tasks posted to Asio's thread pool with as many threads.
void BM_AsioThreadPool(benchmark::State& state) {
  const auto workers = static_cast<size_t>(state.range(0));
  const int micros = static_cast<int>(state.range(1));
  boost::asio::thread_pool pool(workers);
  BatchCounter counter;
  for (auto _ : state) {
    counter.Start(kTasksPerBatch);
    for (int i = 0; i < kTasksPerBatch; ++i) {
      boost::asio::post(pool, [&counter, micros] {
        Work(micros);
        counter.TaskDone();
      });
    }
    counter.Wait();
  }
  pool.join();
  state.SetItemsProcessed(state.iterations() * kTasksPerBatch);
}
BENCHMARK(BM_AsioThreadPool)->Apply(PoolArgs);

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
