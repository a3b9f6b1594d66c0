#include "libs/platform-utils/thread_names.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ThreadInfo::ThreadNames;

// Each case runs on fresh threads, so entries of other cases do not show.
TEST(ThreadNamesTest, NamesJoinPerThread) {
  std::string one_thread;
  std::thread([&] {
    ThreadNames::SetThreadContext("First");
    ThreadNames::SetThreadContext("Second");
    one_thread = ThreadNames::GetThreadContext();
  }).join();
  EXPECT_EQ(one_thread, "First, Second");

  std::string a, b, unset;
  std::thread ta([&] {
    ThreadNames::SetThreadContext("A");
    a = ThreadNames::GetThreadContext();
  });
  std::thread tb([&] {
    ThreadNames::SetThreadContext("B");
    b = ThreadNames::GetThreadContext();
  });
  ta.join();
  tb.join();
  EXPECT_EQ(a.substr(a.size() - 1), "A");
  EXPECT_EQ(b.substr(b.size() - 1), "B");
}

TEST(ThreadNamesTest, UnregisteredThreadIsUndefined) {
  // No case registers on the main thread.
  EXPECT_EQ(ThreadNames::GetThreadContext(), "<undefined>");
  std::uint64_t other = 0;
  std::thread([&] { other = ThreadNames::GetThreadKey(); }).join();
  EXPECT_NE(other, ThreadNames::GetThreadKey());
}

TEST(ThreadNamesTest, ManyThreadsRegisterConcurrently) {
  std::vector<std::thread> threads;
  std::vector<std::string> seen(64);
  for (int i = 0; i < 64; ++i) {
    threads.emplace_back([i, &seen] {
      const std::string name = "T" + std::to_string(i);
      ThreadNames::SetThreadContext(name);
      ThreadNames::SetThreadContext(name);
      seen[i] = ThreadNames::GetThreadContext();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 64; ++i) {
    const std::string name = "T" + std::to_string(i);
    const std::string tail = name + ", " + name;
    ASSERT_GE(seen[i].size(), tail.size()) << i;
    EXPECT_EQ(seen[i].substr(seen[i].size() - tail.size()), tail) << i;
  }
}

}  // namespace
