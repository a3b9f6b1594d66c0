#include "base/system/fork_handler.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/system/process_log.h"

namespace vuri {
namespace {

std::vector<std::string>* g_events = nullptr;
std::vector<std::wstring>* g_errors = nullptr;

void CollectError(const std::wstring& message) {
  if (g_errors) g_errors->push_back(message);
}

class Recorder : public ForkHandler {
 public:
  Recorder(std::string name, int throw_kind = 0) : name_(std::move(name)), throw_kind_(throw_kind) {}
  void BeforeFork() override {
    g_events->push_back("before " + name_);
    if (throw_kind_ == 1) throw Exception(L"broken hook");
    if (throw_kind_ == 2) throw std::runtime_error("std hook");
    if (throw_kind_ == 3) throw 42;
  }
  void AfterForkInParent() override { g_events->push_back("parent " + name_); }
  void AfterForkInChild() override { g_events->push_back("child " + name_); }

 private:
  std::string name_;
  int throw_kind_;
};

// Forks; the child exits with the number of recorded events encoded as a
// check of the expected child sequence.
int ForkAndCheckChild(const std::vector<std::string>& expected_child_events) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child: the before events happened in the parent's copy too.
    std::vector<std::string> child;
    for (const auto& e : *g_events) {
      if (e.rfind("child ", 0) == 0) child.push_back(e);
    }
    ::_exit(child == expected_child_events ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ForkHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events_;
    g_errors = &errors_;
    previous_ = detail::SetProcessErrorReceiver(&CollectError);
  }
  void TearDown() override {
    detail::SetProcessErrorReceiver(previous_);
    g_events = nullptr;
    g_errors = nullptr;
  }
  std::vector<std::string> events_;
  std::vector<std::wstring> errors_;

 private:
  detail::ProcessErrorReceiver previous_ = nullptr;
};

TEST_F(ForkHandlerTest, HooksRunInRegistrationOrder) {
  Recorder a("a");
  Recorder b("b");
  EXPECT_EQ(0, ForkAndCheckChild({"child a", "child b"}));
  const std::vector<std::string> expected = {"before a", "before b", "parent a", "parent b"};
  EXPECT_EQ(expected, events_);
}

TEST_F(ForkHandlerTest, DestroyingFirstMovesLastIntoItsPlace) {
  auto* first = new Recorder("1");
  Recorder second("2");
  Recorder third("3");
  delete first;
  EXPECT_EQ(0, ForkAndCheckChild({"child 3", "child 2"}));
  const std::vector<std::string> expected = {"before 3", "before 2", "parent 3", "parent 2"};
  EXPECT_EQ(expected, events_);
}

// Forks of two threads: an object gets its after-fork hook before the next
// before-fork hook, so it can keep state (a joined thread, a closed gate)
// from one hook to the other.
TEST(ForkHandler, ForksOfSeveralThreadsDoNotInterleaveHooks) {
  class Depth : public ForkHandler {
   public:
    void BeforeFork() override {
      if (depth_.fetch_add(1) != 0) overlaps_.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // widen the window
    }
    void AfterForkInParent() override { depth_.fetch_sub(1); }
    void AfterForkInChild() override {}
    int Overlaps() const { return overlaps_.load(); }

   private:
    std::atomic<int> depth_{0};
    std::atomic<int> overlaps_{0};
  };
  Depth depth;
  std::atomic<int> hung{0};
  auto forks = [&hung] {
    for (int i = 0; i < 50; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(0);
      if (pid < 0) continue;
      // A child that inherited a lock taken by the other thread never ends.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      int status = 0;
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          hung.fetch_add(1);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  };
  std::thread a(forks);
  std::thread b(forks);
  a.join();
  b.join();
  EXPECT_EQ(0, depth.Overlaps());
  EXPECT_EQ(0, hung.load()) << "fork children that never ended";
}

TEST_F(ForkHandlerTest, ThrowingHookIsLoggedAndOthersRun) {
  struct Case {
    int kind;
    std::wstring text;
  };
  const Case cases[] = {{1, L"broken hook"}, {2, L"std hook"}, {3, L"неизвестная ошибка"}};
  for (const Case& c : cases) {
    events_.clear();
    errors_.clear();
    Recorder bad("bad", c.kind);
    Recorder good("good");
    EXPECT_EQ(0, ForkAndCheckChild({"child bad", "child good"}));
    const std::vector<std::string> expected = {"before bad", "before good", "parent bad", "parent good"};
    EXPECT_EQ(expected, events_) << c.kind;
    ASSERT_EQ(1u, errors_.size()) << c.kind;
    EXPECT_EQ(L"При выполнении обработчика перед клонированием процесса возникло исключение: " + c.text, errors_[0])
        << c.kind;
  }
}

TEST_F(ForkHandlerTest, DisabledHandlersAreNotCalled) {
  // Disabling lasts for the process's life: do it in a child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Recorder early("early");
    DisableForkHandlers();
    Recorder late("late");
    events_.clear();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) ::_exit(events_.empty() ? 0 : 1);
    int status = -1;
    ::waitpid(grandchild, &status, 0);
    ::_exit(events_.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a hook ran after DisableForkHandlers";
}

}  // namespace
}  // namespace vuri
