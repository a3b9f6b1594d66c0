// The client's event system: synchronous emission to 1 and 10 handlers
// beside a plain loop over a vector of std::function, and events posted from
// another thread to a running logic thread beside a mutex-and-condition-
// variable queue of std::function served by one consumer thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/logic_thread_policy.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"

namespace {

using vuri::farhand::EventQueuer;
using vuri::farhand::EventSystem;
using vuri::farhand::SafeQueue;

struct Tick {
  int value;
};

constexpr int kPostsPerBatch = 10000;

void BM_EventSystemEmit(benchmark::State& state) {
  EventSystem events;
  events.DisableLog<Tick>();
  long sum = 0;
  for (int i = 0; i < state.range(0); ++i) events.GetList<Tick>().Connect([&sum](const Tick& t) { sum += t.value; });
  for (auto _ : state) {
    events.Emit<Tick>(1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_EventSystemEmit)->Arg(1)->Arg(10);

// Anchor: the same handlers called from a vector.
void BM_FunctionVectorCall(benchmark::State& state) {
  long sum = 0;
  std::vector<std::function<void(const Tick&)>> handlers;
  for (int i = 0; i < state.range(0); ++i) handlers.push_back([&sum](const Tick& t) { sum += t.value; });
  for (auto _ : state) {
    const Tick tick{1};
    for (const auto& h : handlers) h(tick);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FunctionVectorCall)->Arg(1)->Arg(10);

// Waits until a count reaches a target.
class Counter {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ >= target_) cv_.notify_one();
  }
  void WaitFor(long target) {
    std::unique_lock<std::mutex> lock(mutex_);
    target_ = target;
    cv_.wait(lock, [&] { return count_ >= target_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  long count_ = 0;
  long target_ = 0;
};

struct NullController : vuri::farhand::IController {
  void Draw() override {}
};

// A batch of events posted from this thread to the running logic thread.
void BM_QueuedEmitToLogicThread(benchmark::State& state) {
  EventSystem events;
  SafeQueue queue;
  std::mutex app_mutex;
  NullController root;
  Counter counter;
  events.DisableLog<Tick>();
  events.GetList<Tick>().Connect([&counter](const Tick&) { counter.Add(); });
  auto policy = std::make_shared<vuri::farhand::LogicThreadPolicy>(root, app_mutex, events, queue);
  vuri::farhand::threading::ControlledThread logic(L"LogicThread", policy);
  logic.Start();
  EventQueuer queuer(queue, events);
  long posted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPostsPerBatch; ++i) queuer.Emit<Tick>(i);
    posted += kPostsPerBatch;
    counter.WaitFor(posted);
  }
  logic.Stop();
  state.SetItemsProcessed(posted);
}
BENCHMARK(BM_QueuedEmitToLogicThread)->UseRealTime();

// Anchor: a mutex-and-condition-variable queue of std::function with one
// consumer thread.
void BM_MutexQueueToConsumerThread(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;
  bool stop = false;
  Counter counter;
  std::thread consumer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      cv.wait(lock, [&] { return stop || !tasks.empty(); });
      if (tasks.empty()) return;
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  });
  long posted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPostsPerBatch; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.emplace_back([&counter, tick = Tick{i}] {
          benchmark::DoNotOptimize(tick);
          counter.Add();
        });
      }
      cv.notify_one();
    }
    posted += kPostsPerBatch;
    counter.WaitFor(posted);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  cv.notify_one();
  consumer.join();
  state.SetItemsProcessed(posted);
}
BENCHMARK(BM_MutexQueueToConsumerThread)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
