#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libs/os-layer/main_thread_queue.h"

namespace vuri::os {
namespace {

// Producers post numbered tasks while the main thread drains; every task runs
// exactly once, on the draining thread, and each producer's tasks in order.
TEST(MainThreadQueueThreadsTest, ManyProducersOneDrainer) {
  constexpr int kProducers = 4;
  constexpr int kTasksEach = 2000;
  std::atomic<int> wakes{0};
  MainThreadQueue queue([&] { wakes.fetch_add(1, std::memory_order_relaxed); });
  std::map<int, int> last_seen;  // touched only by the draining thread
  int out_of_order = 0;
  int ran = 0;
  const auto drainer = std::this_thread::get_id();
  std::atomic<int> foreign{0};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        queue.Post([&, p, i] {
          if (std::this_thread::get_id() != drainer) foreign.fetch_add(1);
          auto [it, fresh] = last_seen.emplace(p, i);
          if (!fresh) {
            if (it->second + 1 != i) ++out_of_order;
            it->second = i;
          }
          ++ran;
        });
      }
    });
  }
  std::atomic<bool> done{false};
  std::thread joiner([&] {
    for (auto& t : producers) t.join();
    done = true;
  });
  while (!done.load()) queue.Drain();
  queue.Drain();
  joiner.join();
  EXPECT_EQ(ran, kProducers * kTasksEach);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_EQ(wakes.load(), kProducers * kTasksEach);
}

}  // namespace
}  // namespace vuri::os
