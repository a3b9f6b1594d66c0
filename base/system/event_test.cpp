#include "base/system/event.h"

#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(EventTest, SignalResetAndWait) {
  Event event;
  EXPECT_FALSE(event.IsSet());
  auto start = Clock::now();
  EXPECT_FALSE(event.Wait(0));
  EXPECT_LT(Clock::now() - start, 5s);

  event.Signal();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSet()) << "waiting must not clear the event";

  event.Signal();
  event.Reset();
  EXPECT_FALSE(event.IsSet()) << "one Reset clears any number of signals";

  Event copy = event;
  copy.Signal();
  EXPECT_TRUE(event.IsSet()) << "copies are handles of one event";
  copy = copy;
  EXPECT_TRUE(copy.IsSet());
}

TEST(EventTest, WaitReturnsWhenAnotherThreadSignals) {
  Event event;
  std::thread signaller([event]() mutable {
    std::this_thread::sleep_for(20ms);
    event.Signal();
  });
  EXPECT_TRUE(event.Wait(10000));
  signaller.join();
}

TEST(EventTest, ConcurrentResetsDoNotBlock) {
  for (int round = 0; round < 50; ++round) {
    Event event;
    event.Signal();
    std::thread a([&] { event.Reset(); });
    std::thread b([&] { event.Reset(); });
    a.join();
    b.join();
    ASSERT_FALSE(event.IsSet()) << "round " << round;
  }
}

TEST(EventTest, WaitForAnyFindsTheSetEventInOnePass) {
  std::vector<Event> events(3);
  events[1].Signal();
  auto start = Clock::now();
  auto found = Event::WaitForAny(events, 5000);
  EXPECT_EQ(1, found - events.begin());
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(EventTest, WaitForAnyGivesUpAfterOnePassWithZeroTimeout) {
  std::vector<Event> events(3);
  auto start = Clock::now();
  EXPECT_TRUE(Event::WaitForAny(events, 0) == events.end());
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 170ms) << "three 25 ms waits and a 100 ms pause";
  EXPECT_LT(elapsed, 5s);

  std::vector<Event> none;
  start = Clock::now();
  EXPECT_TRUE(Event::WaitForAny(none, 150) == none.end());
  EXPECT_GE(Clock::now() - start, 150ms);
}

TEST(EventTest, WaitForAll) {
  std::vector<Event> none;
  auto start = Clock::now();
  EXPECT_TRUE(Event::WaitForAll(none, -1));
  EXPECT_LT(Clock::now() - start, 5s);

  std::vector<Event> one(1);
  start = Clock::now();
  EXPECT_FALSE(Event::WaitForAll(one, 50));
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 50ms);
  EXPECT_LT(elapsed, 5s);

  std::vector<Event> two(2);
  two[0].Signal();
  two[1].Signal();
  EXPECT_TRUE(Event::WaitForAll(two, 50));
  EXPECT_TRUE(Event::WaitForAll(two, -1));
}

TEST(EventTest, PipeCreationFailureThrows) {
  // In a child process without room for descriptors, so that the test
  // process keeps its own limit.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // The sanitizers look types up on first use, which needs descriptors:
    // make and throw the same types once before the table is full.
    Event warm;
    try {
      detail::ThrowError(-1, L"warm-up");
    } catch (const Exception&) {
    }
    // Fill the descriptor table up to a new limit: a pipe needs two free.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    int highest = -1;
    for (int fd = 0; fd < 4096; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    limit.rlim_cur = static_cast<rlim_t>(highest + 2);
    setrlimit(RLIMIT_NOFILE, &limit);
    while (dup(0) != -1) {
    }
    int status = 1;
    try {
      Event event;
      status = 2;  // created: the failure was not reported
    } catch (const Exception& e) {
      status = (e.ErrorCode() == -1 && e.ErrorMessage() == L"Unable to create pipe") ? 0 : 3;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: nothing thrown, 2: created, 3: wrong code or message";
}

void IgnoreSignal(int) {}

TEST(EventTest, WaitInterruptedBySignalKeepsTheRemainingTime) {
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = IgnoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll returns EINTR
  ASSERT_EQ(0, sigaction(SIGUSR2, &action, &old));

  Event event;
  std::promise<pthread_t> waiter_id;
  auto id = waiter_id.get_future();
  Clock::duration elapsed{};
  bool result = true;
  std::thread waiter([&] {
    waiter_id.set_value(pthread_self());
    const auto start = Clock::now();
    result = event.Wait(300);
    elapsed = Clock::now() - start;
  });
  const pthread_t target = id.get();
  std::this_thread::sleep_for(50ms);
  pthread_kill(target, SIGUSR2);
  waiter.join();
  sigaction(SIGUSR2, &old, nullptr);
  EXPECT_FALSE(result);
  EXPECT_GE(elapsed, 290ms) << "the wait ended early after the signal";
  EXPECT_LT(elapsed, 5s);
}

}  // namespace
}  // namespace vuri
