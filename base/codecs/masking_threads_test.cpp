#include <gtest/gtest.h>

#include <thread>

#include "base/codecs/masking.h"
#include "base/methods/thread_initializer.h"

namespace vuri {
namespace {

// Starts a thread the way the library's thread starters do: initialisers
// prepared here run first in the new thread, de-initialisers last.
bool ActiveInStartedThread(bool through_initializers) {
  std::vector<ThreadInitializer::Action> init, deinit;
  if (through_initializers) init = ThreadInitializer::Instance().Callbacks();
  bool active = false;
  bool active_after_deinit = true;
  std::thread thread([&] {
    for (auto& action : init) action();
    active = ConfidentialScope::IsActive();
    if (through_initializers) {
      for (auto& action : ThreadInitializer::Instance().DeinitCallbacks()) action();
    }
    active_after_deinit = ConfidentialScope::IsActive();
  });
  thread.join();
  EXPECT_FALSE(active_after_deinit);
  return active;
}

TEST(ConfidentialScopeThreads, MarkIsPerThreadUnlessInherited) {
  EXPECT_FALSE(ActiveInStartedThread(true));
  ConfidentialScope scope;
  EXPECT_FALSE(ActiveInStartedThread(false));
  EXPECT_TRUE(ActiveInStartedThread(true));
  EXPECT_TRUE(ConfidentialScope::IsActive());
}

}  // namespace
}  // namespace vuri
