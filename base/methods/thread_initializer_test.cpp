#include "base/methods/thread_initializer.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using Action = ThreadInitializer::Action;
using ActionFactory = ThreadInitializer::ActionFactory;

// What the actions of one test wrote, in order. Factories of earlier tests in
// the same process may still be registered; they write elsewhere.
std::vector<std::string>* g_log = nullptr;

ActionFactory Writing(std::string text) {
  return [text] { return Action([text] { if (g_log) g_log->push_back(text); }); };
}

std::vector<std::string> RunAll(const std::vector<Action>& actions) {
  std::vector<std::string> log;
  g_log = &log;
  for (const Action& action : actions) action();
  g_log = nullptr;
  return log;
}

TEST(ThreadInitializerTest, RegistratorsRunInRegistrationOrderUntilDestroyed) {
  ThreadInitializer& registry = ThreadInitializer::Instance();
  EXPECT_EQ(&registry, &ThreadInitializer::Instance());
  auto first = std::make_unique<ThreadInitializer::Registrator>(Writing("init 1"), Writing("deinit 1"));
  ThreadInitializer::Registrator no_init(ActionFactory(), Writing("deinit 2"));
  ThreadInitializer::Registrator empty_action([] { return Action(); }, ActionFactory());
  ThreadInitializer::Registrator third(Writing("init 3"), Writing("deinit 3"));

  EXPECT_EQ(RunAll(registry.Callbacks()), (std::vector<std::string>{"init 1", "init 3"}));
  EXPECT_EQ(RunAll(registry.DeinitCallbacks()),
            (std::vector<std::string>{"deinit 1", "deinit 2", "deinit 3"}));

  first.reset();
  EXPECT_EQ(RunAll(registry.Callbacks()), (std::vector<std::string>{"init 3"}));
  EXPECT_EQ(RunAll(registry.DeinitCallbacks()),
            (std::vector<std::string>{"deinit 2", "deinit 3"}));
}

TEST(ThreadInitializerTest, AddFuncKeepsTheAddressesOfTheFactories) {
  // The registry refers to these objects, so they live to the end of the test
  // program.
  static ActionFactory init = Writing("before");
  static ActionFactory deinit;
  ThreadInitializer::Instance().AddFunc(init, deinit);
  EXPECT_EQ(RunAll(ThreadInitializer::Instance().Callbacks()), std::vector<std::string>{"before"});

  // Changing the registered objects changes what runs: no copies were taken.
  init = Writing("after");
  deinit = Writing("late deinit");
  EXPECT_EQ(RunAll(ThreadInitializer::Instance().Callbacks()), std::vector<std::string>{"after"});
  EXPECT_TRUE(RunAll(ThreadInitializer::Instance().DeinitCallbacks()).empty())
      << "an empty factory is not recorded";
}

TEST(ThreadInitializerTest, ActionsCarryStateIntoANewThread) {
  // A typical pair: the initialiser captures a value of the starting thread,
  // the action installs it in the new thread.
  thread_local int tls_value = 0;
  ThreadInitializer::Registrator carry(
      [] {
        int captured = tls_value;
        return Action([captured] { tls_value = captured; });
      },
      [] { return Action([] { tls_value = -1; }); });

  tls_value = 42;
  std::vector<Action> init = ThreadInitializer::Instance().Callbacks();
  std::vector<Action> deinit = ThreadInitializer::Instance().DeinitCallbacks();
  int seen_at_start = 0;
  int seen_at_end = 0;
  std::thread thread([&] {
    for (const Action& action : init) action();
    seen_at_start = tls_value;
    for (const Action& action : deinit) action();
    seen_at_end = tls_value;
  });
  thread.join();
  EXPECT_EQ(seen_at_start, 42);
  EXPECT_EQ(seen_at_end, -1);
  EXPECT_EQ(tls_value, 42);
}

}  // namespace
}  // namespace vuri
