#include "libs/os-layer/main_thread_queue.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vuri::os {
namespace {

TEST(MainThreadQueueTest, RunsTasksInPostOrderAndWakesPerPost) {
  int wakes = 0;
  MainThreadQueue queue([&] { ++wakes; });
  std::string trace;
  queue.Post([&] { trace += "a"; });
  queue.Post([&] {
    trace += "b";
    queue.Post([&] { trace += "c"; });  // posted while draining: next turn
  });
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(trace, "ab");
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(trace, "abc");
  EXPECT_EQ(queue.Drain(), 0u);
}

TEST(MainThreadQueueTest, ThrowingTaskKeepsTheRestInOrder) {
  MainThreadQueue queue;
  std::string trace;
  queue.Post([&] { trace += "a"; });
  queue.Post([] { throw std::runtime_error("boom"); });
  queue.Post([&] { trace += "b"; });
  EXPECT_THROW(queue.Drain(), std::runtime_error);
  queue.Post([&] { trace += "c"; });
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(trace, "abc");
}

TEST(MainThreadQueueTest, ClosedQueueRefusesPostsButRunsWhatItHolds) {
  int wakes = 0;
  MainThreadQueue queue([&] { ++wakes; });
  bool ran = false, late = false;
  queue.Post([&] { ran = true; });
  queue.Close();
  EXPECT_FALSE(queue.Post([&] { late = true; }));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(late);
}

TEST(MainThreadQueueTest, DestroyingTheQueueReleasesUnrunTasks) {
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  {
    MainThreadQueue queue;
    queue.Post([owned = std::move(owned)] {});
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vuri::os
