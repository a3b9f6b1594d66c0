// The process-wide test hooks are replaced by one thread while others read
// them on every use: run under ThreadSanitizer, any unguarded access shows.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/privilege_elevator.h"
#include "libs/platform-utils/system_actions.h"
#include "libs/platform-utils/test_hook.h"

namespace {

constexpr int kRounds = 300;

TEST(TestHooksThreads, SetWhileOtherThreadsRead) {
  // The restart request is never left to the system's.
  AppleSystemActions::SetRestartRequestForTesting([] { return 0; });
  std::atomic<int> creations{0};
  std::atomic<int> finished{0};

  std::vector<std::thread> readers;
  // Each reader sees one of the hooks set below, never a torn one.
  readers.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) platform_utils::RunCreationHook("Reader");
    ++finished;
  });
  readers.emplace_back([&] {
    ApplePrivilegeElevator elevator(nullptr, nullptr, "ApplePrivilegeElevator");
    for (int i = 0; i < kRounds; ++i) {
      elevator.PrivelegeElevationProcessIsFinished();
      const bool root = elevator.IsAdministrator();
      EXPECT_EQ(root, elevator.IsElevated());
    }
    ++finished;
  });
  readers.emplace_back([&] {
    AppleSystemActions actions(nullptr, "AppleSystemActions");
    for (int i = 0; i < kRounds; ++i) {
      const int status = actions.SendRestartRequest();
      EXPECT_TRUE(status == 0 || status == 1) << status;
    }
    ++finished;
  });

  // The hooks change for as long as any reader reads.
  for (int i = 0; finished < static_cast<int>(readers.size()); ++i) {
    if (i % 2) {
      platform_utils::SetCreationHookForTesting(nullptr);
    } else {
      platform_utils::SetCreationHookForTesting([&](const std::string&) { ++creations; });
    }
    ApplePrivilegeElevator::SetEffectiveUserIdForTesting([i] { return i % 2 ? 1000u : 0u; });
    AppleSystemActions::SetRestartRequestForTesting([i] { return i % 2; });
  }
  for (auto& reader : readers) reader.join();

  platform_utils::SetCreationHookForTesting(nullptr);
  ApplePrivilegeElevator::SetEffectiveUserIdForTesting(nullptr);
  AppleSystemActions::SetRestartRequestForTesting([] { return -1; });
}

// A call that runs while its hook is replaced keeps the function it started
// with alive until it returns.
TEST(TestHooksThreads, ARunningCallKeepsItsFunction) {
  platform_utils::TestHook<int()> hook;
  auto owned = std::make_shared<int>(41);
  hook.Set([owned] { return *owned + 1; });
  std::weak_ptr<int> watch = owned;
  owned.reset();
  const auto running = hook.Get();
  hook.Set(nullptr);
  EXPECT_FALSE(hook.Get());
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ((*running)(), 42);
}

}  // namespace
