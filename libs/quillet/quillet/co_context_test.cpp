#include "libs/quillet/quillet/co_context.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace farhand {
namespace {

TEST(CoRoutineTest, RunsToEachYieldAndKeepsTheContextStack) {
  CoContext context;
  std::vector<std::string> trace;
  CoRoutine co(context, [&] {
    trace.push_back("start depth " + std::to_string(context.Depth()));
    context.Top().yield->Yield();
    trace.push_back("resumed depth " + std::to_string(context.Depth()));
  });
  co.Resume();
  EXPECT_TRUE(context.Empty());
  EXPECT_FALSE(co.Finished());
  co.Resume();
  EXPECT_TRUE(co.Finished());
  EXPECT_EQ(trace, (std::vector<std::string>{"start depth 1", "resumed depth 1"}));
  co.Resume();  // a finished coroutine ignores further resumes
  EXPECT_TRUE(context.Empty());
}

struct Local {
  bool* destroyed;
  ~Local() { *destroyed = true; }
};

TEST(CoRoutineTest, DestroyingASuspendedCoroutineUnwindsItsStack) {
  CoContext context;
  bool destroyed = false;
  bool after_yield = false;
  {
    CoRoutine co(context, [&] {
      Local local{&destroyed};
      context.Top().yield->Yield();
      after_yield = true;
    });
    co.Resume();
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(after_yield);
  EXPECT_TRUE(context.Empty());
}

TEST(CoRoutineTest, KeepsTheBodysException) {
  CoContext context;
  CoRoutine co(context, [] { throw std::runtime_error("stage failed"); });
  co.Resume();
  ASSERT_TRUE(co.Finished());
  ASSERT_TRUE(co.Error());
  EXPECT_THROW(std::rethrow_exception(co.Error()), std::runtime_error);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
