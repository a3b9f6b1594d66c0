#include "base/system/signals_manager.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/system/process_log.h"

namespace vuri {
namespace {

// Collects (pid, status) reports and signal calls from the dispatcher thread.
class Collector {
 public:
  void Add(int key, int value) {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.emplace_back(key, value);
    changed_.notify_all();
  }
  // Waits (bounded) until `count` events have arrived.
  std::vector<std::pair<int, int>> WaitFor(std::size_t count,
                                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    return events_;
  }
  std::vector<std::pair<int, int>> Now() {
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, int>> events_;
};

// A child that has ended but is not reaped yet.
pid_t EndedChild(int code) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(code);
  siginfo_t info;
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  return pid;
}

std::string WhatOf(const std::exception& e) { return e.what(); }

// Keeps the dispatcher thread busy in a SIGUSR1 handler until released, so
// that registrations made meanwhile are all seen by the next child pass.
class DispatcherHold {
 public:
  DispatcherHold() {
    position_ = SignalsManager::Instance().DoAddHandler(SIGUSR1, [this](int) {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
    });
    ::kill(::getpid(), SIGUSR1);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  ~DispatcherHold() {
    Release();
    SignalsManager::Instance().RemoveHandler(position_);
  }

 private:
  SignalsManager::Position position_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

TEST(SignalsManager, ReapsChildThatEndedBeforeRegistration) {
  Collector collector;
  const pid_t pid = EndedChild(5);
  DispatcherHold hold;  // both handlers must be in place before a pass runs
  SignalsManager::Instance().DoAddHandler(SigChldHandler(pid, [&](int p, int s) { collector.Add(p, s); }));
  SignalsManager::Instance().DoAddHandler(SigChldHandler(pid, [&](int p, int s) { collector.Add(p, s); }));
  hold.Release();
  const auto events = collector.WaitFor(2);
  ASSERT_EQ(2u, events.size());
  for (const auto& e : events) {
    EXPECT_EQ(pid, e.first);
    EXPECT_TRUE(WIFEXITED(e.second) && WEXITSTATUS(e.second) == 5) << "status " << e.second;
  }
  EXPECT_EQ(-1, ::waitpid(pid, nullptr, WNOHANG)) << "the child was not reaped";
}

TEST(SignalsManager, RunningChildIsReportedWhenItEnds) {
  Collector collector;
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) > 0) {
    }
    ::_exit(7);
  }
  ::close(fds[0]);
  SignalsManager::Instance().DoAddHandler(SigChldHandler(pid, [&](int p, int s) { collector.Add(p, s); }));
  // An unrelated SIGCHLD pass must not report the running child.
  ::kill(::getpid(), SIGCHLD);
  EXPECT_TRUE(collector.WaitFor(1, std::chrono::milliseconds(200)).empty()) << "reported before it ended";
  ::close(fds[1]);
  const auto events = collector.WaitFor(1);
  ASSERT_EQ(1u, events.size());
  EXPECT_TRUE(WIFEXITED(events[0].second) && WEXITSTATUS(events[0].second) == 7);
}

TEST(SignalsManager, ForeignProcessGetsMinusOne) {
  Collector collector;
  SignalsManager::Instance().DoAddHandler(SigChldHandler(1, [&](int p, int s) { collector.Add(p, s); }));
  const auto events = collector.WaitFor(1);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(1, events[0].first);
  EXPECT_EQ(-1, events[0].second);
}

TEST(SignalsManager, SignalHandlersRunOncePerOccurrence) {
  Collector collector;
  auto& manager = SignalsManager::Instance();
  auto position = manager.DoAddHandler(SIGUSR1, [&](int sig) { collector.Add(sig, 0); });
  ::raise(SIGUSR1);
  manager.OnSignal(SIGUSR1);
  manager.OnSignal(SIGUSR1);
  const auto events = collector.WaitFor(3);
  EXPECT_EQ(3u, events.size());
  for (const auto& e : events) EXPECT_EQ(SIGUSR1, e.first);
  manager.RemoveHandler(position);
}

TEST(SignalsManager, ErrorsAreThrownAndHandlerFailuresLogged) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string expected;
  };
  auto& manager = SignalsManager::Instance();
  const Case cases[] = {
      {"number 64", [&] { manager.DoAddHandler(64, [](int) {}); }, "Передан недопустимый код сигнала 64"},
      {"negative", [&] { manager.DoAddHandler(-1, [](int) {}); }, "Передан недопустимый код сигнала -1"},
      {"SIGKILL", [&] { manager.DoAddHandler(SIGKILL, [](int) {}); }, "Не удалось установить обработчик сигнала 9. "},
      {"pid 0", [] { SigChldHandler(0, [](int, int) {}); }, "Передан недопустимый PID процесса 0"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(0u, WhatOf(e).find(c.expected)) << c.what << ": " << e.what();
    }
  }

  static Collector* logged = nullptr;
  static std::vector<std::wstring> messages;
  Collector collector;
  logged = &collector;
  auto previous = detail::SetProcessErrorReceiver([](const std::wstring& m) {
    messages.push_back(m);
    logged->Add(0, 0);
  });
  auto position = manager.DoAddHandler(SIGUSR2, [](int) { throw Exception(L"boom"); });
  manager.OnSignal(SIGUSR2);
  collector.WaitFor(1);
  manager.RemoveHandler(position);
  detail::SetProcessErrorReceiver(previous);
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(L"Во время обработки сигнала " + std::to_wstring(SIGUSR2) + L" возникла ошибка. boom", messages[0]);
}

TEST(SignalsManager, DisableRestoresDefaultsAndRefusesHandlers) {
  // Disabling is for good: do it in a child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto& manager = SignalsManager::Instance();
    manager.DoAddHandler(SIGUSR1, [](int) {});
    manager.Disable();
    struct sigaction current;
    ::sigaction(SIGUSR1, nullptr, &current);
    const bool defaulted = current.sa_handler == SIG_DFL;
    const bool refused = manager.DoAddHandler(SIGUSR1, [](int) {}) == SignalsManager::Position() &&
                         manager.DoAddHandler(SigChldHandler(1, [](int, int) {})).expired();
    ::_exit(defaulted && refused ? 0 : 1);
  }
  int status = -1;
  // Nobody else watches this child: the dispatcher leaves it to us.
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace vuri
