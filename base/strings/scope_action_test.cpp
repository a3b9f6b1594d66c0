#include "base/strings/scope_action.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vuri {
namespace {

// Leaves a scope that holds `make_guard()` normally or by an exception.
template <class MakeGuard>
void LeaveScope(bool by_exception, MakeGuard make_guard) {
  try {
    auto guard = make_guard();
    if (by_exception) throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
}

TEST(ScopeActionTest, PoliciesDecideOnExit) {
  struct Case {
    const char* name;
    bool rollback;
    bool by_exception;
    int expected_calls;
  } cases[] = {
      {"scope exit, normal", false, false, 1},
      {"scope exit, exception", false, true, 1},
      {"rollback, normal", true, false, 0},
      {"rollback, exception", true, true, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    if (c.rollback) {
      LeaveScope(c.by_exception, [&] { return CreateRollback([&] { ++calls; }); });
    } else {
      LeaveScope(c.by_exception, [&] { return CreateScopeExitAction([&] { ++calls; }); });
    }
    EXPECT_EQ(calls, c.expected_calls) << c.name;
  }
}

// Builds a rollback guard in its destructor, which runs during unwinding.
struct BuildsRollbackWhileUnwinding {
  int* calls;
  ~BuildsRollbackWhileUnwinding() {
    auto inner = CreateRollback([this] { ++*calls; });
  }
};

TEST(ScopeActionTest, RollbackBuiltDuringUnwindingDoesNotFireOnNormalExit) {
  int calls = 0;
  try {
    BuildsRollbackWhileUnwinding holder{&calls};
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(calls, 0);
}

TEST(ScopeActionTest, CommitAndRelease) {
  int calls = 0;
  {
    auto guard = CreateScopeExitAction([&] { ++calls; });
    guard.Release();
  }
  EXPECT_EQ(calls, 0);
  {
    auto guard = CreateRollback([&] { ++calls; });
    guard.Commit();
    EXPECT_EQ(calls, 1);
    guard.Commit();
  }
  EXPECT_EQ(calls, 1);
  {
    auto guard = CreateScopeExitAction([&] { ++calls; });
    guard.Commit();
  }
  EXPECT_EQ(calls, 2);
}

TEST(ScopeActionTest, ThrowingCommitKeepsTheGuardArmed) {
  int attempts = 0;
  {
    auto guard = CreateScopeExitAction([&] {
      if (++attempts == 1) throw std::runtime_error("first");
    });
    EXPECT_THROW(guard.Commit(), std::runtime_error);
  }
  EXPECT_EQ(attempts, 2);
}

TEST(ScopeActionTest, MovesTransferAndSwapActions) {
  int a_calls = 0;
  int b_calls = 0;
  {
    RAIIAction<ExecuteAlwaysPolicy> source = CreateScopeExitAction([&] { ++a_calls; });
    {
      RAIIAction<ExecuteAlwaysPolicy> moved(std::move(source));
    }
    EXPECT_EQ(a_calls, 1);
  }
  EXPECT_EQ(a_calls, 1);  // the source was left disarmed

  a_calls = 0;
  {
    auto first = CreateScopeExitAction([&] { ++a_calls; });
    {
      auto second = CreateScopeExitAction([&] { ++b_calls; });
      first = std::move(second);
    }
    EXPECT_EQ(a_calls, 1);  // `second` now held the first action
    EXPECT_EQ(b_calls, 0);
  }
  EXPECT_EQ(b_calls, 1);

  std::function<void()> action = [&] { ++a_calls; };
  { auto taken = CreateRollback(std::move(action)); }
  EXPECT_FALSE(action);
  RAIIAction<ExecuteOnExceptionPolicy> empty(std::function<void()>{});
}

}  // namespace
}  // namespace vuri
