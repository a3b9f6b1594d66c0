#include "libs/quillet/quillet/utils/co_invoker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

struct Guard {
  ~Guard() { FH_LOG(kInfo, L"local destroyed"); }
};

class CoInvokerTest : public ::testing::Test {
 protected:
  testing::LogCapture log;
  CoContext co;
  CoInvoker invoker{co, L"T"};
  std::vector<std::string> outcomes;
  auto Done() {
    return [this](bool returned) { outcomes.push_back(returned ? "returned" : "failed"); };
  }
  void Suspend() { co.Top().yield->Yield(); }
  // The logged texts without their level and method.
  std::vector<std::wstring> Lines() {
    std::vector<std::wstring> out;
    for (const auto& line : log.Lines()) out.push_back(line.substr(line.find(L"> ") + 2));
    return out;
  }
};

TEST_F(CoInvokerTest, FunctionThatNeverSuspendsIsStoppedInsideStart) {
  invoker.Start([] {}, Done());
  EXPECT_FALSE(invoker.HasCoroutine());
  EXPECT_EQ(outcomes, std::vector<std::string>{"returned"});
  EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"T: STARTING COROUTINE...", L"T: CO_START", L"T: CO_RETURN",
                                                     L"T: STOPPING COROUTINE...", L"T: COROUTINE HAS STOPPED"}));
  invoker.Resume();  // nothing to resume, nothing logged
  invoker.Stop();
  EXPECT_EQ(Lines().size(), 5u);
  EXPECT_TRUE(co.Empty());
}

TEST_F(CoInvokerTest, StoppingASuspendedCoroutineUnwindsItWithoutTheCallback) {
  bool after = false;
  invoker.Start(
      [&] {
        Guard guard;
        Suspend();
        after = true;
      },
      Done());
  EXPECT_TRUE(invoker.HasCoroutine());
  EXPECT_TRUE(co.Empty());
  invoker.Stop();
  invoker.Stop();
  EXPECT_FALSE(after);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"T: STARTING COROUTINE...", L"T: CO_START", L"T: CO_YIELD",
                                                     L"T: STOPPING COROUTINE...", L"local destroyed", L"T: CO_UNWIND",
                                                     L"T: COROUTINE HAS STOPPED"}));
}

TEST_F(CoInvokerTest, ResumptionThatEndsTheCoroutineStopsIt) {
  invoker.Start([&] { Suspend(); }, Done());
  Lines();
  invoker.Resume();
  EXPECT_FALSE(invoker.HasCoroutine());
  EXPECT_EQ(outcomes, std::vector<std::string>{"returned"});
  invoker.Resume();
  const auto lines = Lines();
  EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 3, lines.end()),
            (std::vector<std::wstring>{L"T: CO_RESUME", L"T: CO_RETURN", L"T: STOPPING COROUTINE...",
                                       L"T: COROUTINE HAS STOPPED"}));
}

TEST_F(CoInvokerTest, ExceptionIsLoggedAndReportedAndNeverLeaves) {
  invoker.Start([&] { throw std::runtime_error("broken \xff text"); }, Done());
  EXPECT_EQ(outcomes, std::vector<std::string>{"failed"});
  EXPECT_TRUE(log.Has(L"T: CO_ERROR EXCEPTION: broken"));
  EXPECT_FALSE(invoker.HasCoroutine());
}

TEST_F(CoInvokerTest, NonStandardExceptionReachesTheCallerWithTheContextBalanced) {
  EXPECT_THROW(invoker.Start([] { throw 7; }, Done()), int);
  EXPECT_TRUE(co.Empty());
  EXPECT_FALSE(invoker.HasCoroutine());
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(CoInvokerTest, StartWhileSuspendedUnwindsTheOldCoroutineFirst) {
  invoker.Start(
      [&] {
        Guard guard;
        Suspend();
      },
      Done());
  invoker.Start([&] { FH_LOG(kInfo, L"second body"); }, Done());
  const auto lines = Lines();
  EXPECT_LT(std::find(lines.begin(), lines.end(), L"T: CO_UNWIND"),
            std::find(lines.begin(), lines.end(), L"second body"));
  EXPECT_EQ(outcomes, std::vector<std::string>{"returned"});
}

TEST_F(CoInvokerTest, NestedResumeKeepsTheOuterRecordUnderneath) {
  CoInvoker inner(co, L"B");
  std::vector<ICoInvoker*> tops;
  inner.Start(
      [&] {
        Suspend();
        tops.push_back(co.Top().invoker);
        tops.push_back(co.Depth() == 2 ? co.Top().invoker : nullptr);
      },
      Done());
  invoker.Start(
      [&] {
        inner.Resume();
        tops.push_back(co.Top().invoker);
      },
      Done());
  EXPECT_EQ(tops, (std::vector<ICoInvoker*>{&inner, &inner, &invoker}));
  EXPECT_TRUE(co.Empty());
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
