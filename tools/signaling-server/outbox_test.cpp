#include "tools/signaling-server/outbox.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

TEST(OutboxTest, TakesMessagesUpToEitherBoundOnly) {
  constexpr std::size_t kBytes = Outbox::kMaxBytes;
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;  // pushed in order
    std::size_t taken;               // how many of them the outbox takes, from the first
  };
  const Case cases[] = {
      {"as many small messages as the bound", std::vector<std::size_t>(Outbox::kMaxMessages, 34),
       Outbox::kMaxMessages},
      {"one message past the number", std::vector<std::size_t>(Outbox::kMaxMessages + 1, 34), Outbox::kMaxMessages},
      {"empty messages count too", std::vector<std::size_t>(Outbox::kMaxMessages + 1, 0), Outbox::kMaxMessages},
      {"the largest message read, twice", {Outbox::kMaxMessageBytes, Outbox::kMaxMessageBytes}, 2},
      {"the largest message read, three times", {Outbox::kMaxMessageBytes, Outbox::kMaxMessageBytes, 1}, 2},
      {"exactly the bytes", {kBytes - 10, 10}, 2},
      {"one byte past the bytes", {kBytes - 10, 11}, 1},
      {"a message larger than the bound, alone", {kBytes + 1}, 0},
      {"a smaller message after a refused one", {kBytes - 10, 11, 10}, 1},
  };
  for (const Case& c : cases) {
    Outbox outbox;
    std::size_t taken = 0, bytes = 0;
    for (std::size_t size : c.sizes) {
      if (!outbox.Push(std::string(size, 'x'))) break;
      ++taken;
      bytes += size;
    }
    EXPECT_EQ(taken, c.taken) << c.name;
    EXPECT_EQ(outbox.size(), c.taken) << c.name;
    EXPECT_EQ(outbox.bytes(), bytes) << c.name;
  }
}

TEST(OutboxTest, KeepsOrderAndGivesRoomBackOnPopAndClear) {
  Outbox outbox;
  EXPECT_TRUE(outbox.empty());
  EXPECT_TRUE(outbox.Push("first"));
  EXPECT_TRUE(outbox.Push(std::string(Outbox::kMaxBytes - 5, 'x')));
  EXPECT_FALSE(outbox.Push("z"));
  EXPECT_EQ(outbox.Front(), "first");
  outbox.Pop();
  EXPECT_EQ(outbox.bytes(), Outbox::kMaxBytes - 5);
  EXPECT_TRUE(outbox.Push("fifth"));
  EXPECT_EQ(outbox.Front().size(), Outbox::kMaxBytes - 5);
  outbox.Clear();
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.bytes(), 0u);
  for (std::size_t i = 0; i < Outbox::kMaxMessages; ++i) ASSERT_TRUE(outbox.Push("m" + std::to_string(i))) << i;
  EXPECT_FALSE(outbox.Push("one more"));
  outbox.Pop();
  EXPECT_TRUE(outbox.Push("one more"));
  EXPECT_EQ(outbox.Front(), "m1");
}

// Steps on one outbox: the server's own messages ('o'), messages relayed by a
// sender ('r'), and the oldest message written ('p'), each `times` times.
TEST(OutboxTest, OneSenderHoldsAtMostHalfOfTheRoomOthersLeave) {
  constexpr std::size_t kLargest = Outbox::kMaxMessageBytes, kMiB = 1024 * 1024;
  struct Step {
    char what;
    Outbox::Sender sender;
    std::size_t size;
    bool taken;
    std::size_t times = 1;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a sender's largest message, then nothing more of it",
       {{'r', 1, kLargest, true}, {'r', 1, 1, false}, {'r', 1, kLargest, false}}},
      {"a second sender takes half of what the first leaves, a third half of the rest",
       {{'r', 1, kLargest, true},
        {'r', 2, 2 * kMiB + 1, false},
        {'r', 2, 2 * kMiB, true},
        {'r', 2, 1, false},
        {'r', 3, kMiB, true},
        {'r', 3, 1, false},
        {'r', 4, 512 * 1024, true}}},
      {"a small request gets through while a flooder holds its share",
       {{'r', 1, kLargest, true}, {'r', 1, kLargest, false, 100}, {'r', 2, 3000, true}, {'r', 1, kLargest, false}}},
      {"a flooder of small messages holds half of their number",
       {{'r', 1, 10, true, Outbox::kMaxMessages / 2},
        {'r', 1, 10, false},
        {'r', 2, 10, true, Outbox::kMaxMessages / 4},
        {'r', 2, 10, false}}},
      {"a sender's room comes back as its messages are written",
       {{'r', 1, kLargest, true}, {'r', 1, 1, false}, {'p', 0, 0, true}, {'r', 1, kLargest, true}}},
      {"a message larger than the largest read",
       {{'r', 1, kLargest + 1, false}, {'r', 1, Outbox::kMaxBytes + 1, false}, {'r', 2, kLargest, true}}},
      {"the server's own messages have room of their own",
       {{'r', 1, kLargest, true},
        {'r', 2, 2 * kMiB, true},
        {'o', 0, Outbox::kMaxBytes, true},
        {'o', 0, 1, false},
        {'r', 3, kMiB, true}}},
      {"relayed messages have room of their own",
       {{'o', 0, 1, true, Outbox::kMaxMessages}, {'o', 0, 1, false}, {'r', 1, kLargest, true}}},
  };
  const auto now = Outbox::Clock::now();
  for (const Case& c : cases) {
    Outbox outbox;
    std::size_t step = 0;
    for (const Step& s : c.steps) {
      ++step;
      for (std::size_t i = 0; i < s.times; ++i) {
        bool taken = true;
        if (s.what == 'o') taken = outbox.Push(std::string(s.size, 'x'));
        if (s.what == 'r') taken = outbox.PushRelayed(std::string(s.size, 'x'), s.sender, now);
        if (s.what == 'p') outbox.Pop();
        ASSERT_EQ(taken, s.taken) << c.name << ", step " << step << ", time " << i + 1;
      }
    }
  }
}

TEST(OutboxTest, CountsWhatEachSenderHoldsUntilWritten) {
  Outbox outbox;
  const auto now = Outbox::Clock::now();
  ASSERT_TRUE(outbox.Push("own"));
  ASSERT_TRUE(outbox.PushRelayed("from one", 1, now));
  ASSERT_TRUE(outbox.PushRelayed("from two", 2, now));
  ASSERT_TRUE(outbox.PushRelayed("one again", 1, now));
  EXPECT_EQ(outbox.size(), 4u);
  EXPECT_EQ(outbox.bytes(), 3u + 8 + 8 + 9);
  EXPECT_EQ(outbox.relayedBytes(), 8u + 8 + 9);
  EXPECT_EQ(outbox.BytesFrom(1), 8u + 9);
  const char* const order[] = {"own", "from one", "from two", "one again"};
  for (const char* text : order) {
    EXPECT_EQ(outbox.Front(), text);
    outbox.Pop();
  }
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.bytes(), 0u);
  EXPECT_EQ(outbox.BytesFrom(1), 0u);
}

// A receiver stalls when a relayed message was refused and it has taken
// nothing for the stall limit since the first such refusal.
TEST(OutboxTest, StallsOnlyWhenNothingIsTakenForTheLimitAfterARefusal) {
  using std::chrono::seconds;
  struct Event {
    char what;  // 'r': a relayed message refused, 't': bytes taken, 'a': one accepted
    int at;     // seconds
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    int checkedAt;
    bool stalled;
    std::optional<int> deadline;
  };
  const Case cases[] = {
      {"nothing refused", {{'a', 0}}, 3600, false, std::nullopt},
      {"refused, one second short of the limit", {{'r', 0}}, 29, false, 30},
      {"refused, at the limit", {{'r', 0}}, 30, true, 30},
      {"the first refusal counts", {{'r', 0}, {'r', 20}}, 30, true, 30},
      {"bytes taken after the refusal", {{'r', 0}, {'t', 20}}, 3600, false, std::nullopt},
      {"refused again after bytes were taken", {{'r', 0}, {'t', 20}, {'r', 25}}, 54, false, 55},
      {"an accepted message does not end a stall", {{'r', 0}, {'a', 10}}, 30, true, 30},
  };
  const auto start = Outbox::Clock::now();
  for (const Case& c : cases) {
    Outbox outbox;
    ASSERT_TRUE(outbox.PushRelayed(std::string(Outbox::kMaxMessageBytes, 'x'), 1, start));
    for (const Event& e : c.events) {
      const auto at = start + seconds(e.at);
      if (e.what == 'r') {
        ASSERT_FALSE(outbox.PushRelayed("x", 1, at)) << c.name;
      } else if (e.what == 'a') {
        ASSERT_TRUE(outbox.PushRelayed("x", 2, at)) << c.name;
      } else {
        outbox.Took();
      }
    }
    EXPECT_EQ(outbox.Stalled(start + seconds(c.checkedAt)), c.stalled) << c.name;
    std::optional<Outbox::Clock::time_point> deadline;
    if (c.deadline) deadline = start + seconds(*c.deadline);
    EXPECT_EQ(outbox.StallDeadline(), deadline) << c.name;
  }
}

TEST(OutboxTest, StallsAfterTheLimitItIsGiven) {
  Outbox outbox(std::chrono::milliseconds(200));
  const auto start = Outbox::Clock::now();
  ASSERT_TRUE(outbox.PushRelayed(std::string(Outbox::kMaxMessageBytes, 'x'), 1, start));
  ASSERT_FALSE(outbox.PushRelayed("x", 1, start));
  EXPECT_FALSE(outbox.Stalled(start + std::chrono::milliseconds(199)));
  EXPECT_TRUE(outbox.Stalled(start + std::chrono::milliseconds(200)));
}

}  // namespace
}  // namespace signaling_server
