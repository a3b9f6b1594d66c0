#include "tools/signaling-server/outbox.h"

#include <algorithm>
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
  outbox.Pop(Outbox::Clock::now());
  EXPECT_EQ(outbox.bytes(), Outbox::kMaxBytes - 5);
  EXPECT_TRUE(outbox.Push("fifth"));
  EXPECT_EQ(outbox.Front().size(), Outbox::kMaxBytes - 5);
  outbox.Clear();
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(outbox.bytes(), 0u);
  for (std::size_t i = 0; i < Outbox::kMaxMessages; ++i) ASSERT_TRUE(outbox.Push("m" + std::to_string(i))) << i;
  EXPECT_FALSE(outbox.Push("one more"));
  outbox.Pop(Outbox::Clock::now());
  EXPECT_TRUE(outbox.Push("one more"));
  EXPECT_EQ(outbox.Front(), "m1");
}

// Offers `sender`'s messages of `bytes` until one does not fit; how many
// were taken. Nothing is refused, so no refusal is noted.
std::size_t Fill(Outbox& outbox, Outbox::Sender sender, std::size_t bytes, Outbox::Clock::time_point now) {
  std::size_t taken = 0;
  for (; outbox.FitsRelayed(bytes, sender, now); ++taken) {
    if (!outbox.PushRelayed(std::string(bytes, 'x'), sender, now)) break;
  }
  return taken;
}

// Steps on one outbox: the server's own messages ('o'), messages relayed by a
// sender ('r', `times` times), messages relayed by a sender until one is
// refused ('f': `times` taken), and the oldest message written ('p').
TEST(OutboxTest, SendersShareTheRoomEvenlyAndLeaveRoomForThoseThatHoldLess) {
  constexpr std::size_t kLargest = Outbox::kMaxRelayedBytes, kRoom = Outbox::kMaxBytes, kKiB = 1024;
  static_assert(kRoom % kLargest == 0);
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
      {"a lone sender holds half the room, then nothing more",
       {{'f', 1, kLargest, true, kRoom / 2 / kLargest}, {'r', 1, 1, false}}},
      {"a message past the bound, whoever sends it",
       {{'r', 1, kLargest + 1, false}, {'r', 2, Outbox::kMaxMessageBytes, false}, {'r', 2, kLargest, true}}},
      {"three senders hold a quarter each, newcomers what the newcomers' share leaves them",
       {{'r', 1, kLargest, true},
        {'r', 2, kLargest, true},
        {'r', 3, kLargest, true},
        {'f', 1, kLargest, true, kRoom / 4 / kLargest - 1},
        {'f', 2, kLargest, true, kRoom / 4 / kLargest - 1},
        {'f', 3, kLargest, true, kRoom / 4 / kLargest - 1},
        // 6 MiB held: a fifth of the room is left for newcomers, a fourth may
        // come up to 8/5 - 6/5 MiB, a fifth then to 2 - 4/3 - 3/8 MiB.
        {'f', 4, kLargest, true, 6},
        {'f', 5, kLargest, true, 4},
        {'r', 6, kKiB, true}}},
      {"an operator with a message waiting finds room beside two that fill their shares at once",
       {{'f', 1, kLargest, true, kRoom / 2 / kLargest},
        {'r', 2, kKiB, true},
        {'f', 3, kLargest, true, 16},
        {'r', 2, kKiB, true},
        {'p', 0, 0, true},
        {'f', 1, kLargest, true, 0},
        {'f', 3, kLargest, true, 0},
        {'r', 2, kKiB, true, 8}}},
      {"a small message gets through while fourteen flood the room",
       {{'r', 1, kLargest, true, 1}, {'r', 2, kLargest, true, 1}, {'r', 3, kLargest, true, 1},
        {'r', 4, kLargest, true, 1}, {'r', 5, kLargest, true, 1}, {'r', 6, kLargest, true, 1},
        {'r', 7, kLargest, true, 1}, {'r', 8, kLargest, true, 1}, {'r', 9, kLargest, true, 1},
        {'r', 10, kLargest, true, 1}, {'r', 11, kLargest, true, 1}, {'r', 12, kLargest, true, 1},
        {'r', 13, kLargest, true, 1}, {'r', 14, kLargest, true, 1},
        // Each now holds up to a fifteenth of the room: eight of its messages.
        {'f', 1, kLargest, true, 7}, {'f', 14, kLargest, true, 7}, {'r', 15, kKiB, true}}},
      {"a flooder of small messages holds half of their number, a second what leaves a third",
       {{'f', 1, 10, true, Outbox::kMaxMessages / 2},
        {'f', 2, 10, true, Outbox::kMaxMessages - Outbox::kMaxMessages / 3 - Outbox::kMaxMessages / 2},
        {'r', 3, 10, true}}},
      {"a sender's room comes back as its messages are written",
       {{'f', 1, kLargest, true, kRoom / 2 / kLargest}, {'r', 1, 1, false}, {'p', 0, 0, true},
        {'r', 1, kLargest, true}}},
      {"the server's own messages have room of their own",
       {{'f', 1, kLargest, true, kRoom / 2 / kLargest},
        {'o', 0, kRoom, true},
        {'o', 0, 1, false},
        {'r', 2, kLargest, true}}},
      {"relayed messages have room of their own",
       {{'o', 0, 1, true, Outbox::kMaxMessages}, {'o', 0, 1, false}, {'r', 1, kLargest, true}}},
  };
  const auto now = Outbox::Clock::now();
  for (const Case& c : cases) {
    Outbox outbox;
    std::size_t step = 0;
    for (const Step& s : c.steps) {
      ++step;
      if (s.what == 'f') {
        EXPECT_EQ(Fill(outbox, s.sender, s.size, now), s.times) << c.name << ", step " << step;
        continue;
      }
      for (std::size_t i = 0; i < s.times; ++i) {
        bool taken = true;
        if (s.what == 'o') taken = outbox.Push(std::string(s.size, 'x'));
        if (s.what == 'r') taken = outbox.PushRelayed(std::string(s.size, 'x'), s.sender, now);
        if (s.what == 'p') outbox.Pop(now);
        ASSERT_EQ(taken, s.taken) << c.name << ", step " << step << ", time " << i + 1;
        ASSERT_LE(outbox.relayedBytes(), kRoom) << c.name << ", step " << step;
      }
    }
  }
}

// Writes everything that waits, in order, at `now`.
std::vector<std::string> Drain(Outbox& outbox, Outbox::Clock::time_point now) {
  std::vector<std::string> written;
  for (; !outbox.empty(); outbox.Pop(now)) written.push_back(outbox.Front());
  return written;
}

// Each sender's messages go out in turns by bytes (ByteTurns): the server's
// own and a sender's small messages, which had nothing waiting before them,
// go after the message being written, ahead of the large messages of others.
TEST(OutboxTest, SendsInTurnsByBytes) {
  Outbox outbox;
  const auto now = Outbox::Clock::now();
  const auto large = [](const char* name) { return name + std::string(40 * 1024, ' '); };
  for (const char* text : {"a1", "a2", "a3"}) ASSERT_TRUE(outbox.PushRelayed(large(text), 1, now));
  for (const char* text : {"b1", "b2"}) ASSERT_TRUE(outbox.PushRelayed(large(text), 2, now));
  ASSERT_TRUE(outbox.Push("own1"));
  ASSERT_TRUE(outbox.PushRelayed("c1", 3, now));
  ASSERT_EQ(outbox.Front().substr(0, 2), "a1");
  outbox.Pop(now);
  // One with little waiting that comes now goes after those that came
  // before it with little waiting, still ahead of the large messages.
  ASSERT_TRUE(outbox.PushRelayed("d1", 4, now));
  ASSERT_TRUE(outbox.Push("own2"));
  std::vector<std::string> written = Drain(outbox, now);
  for (std::string& text : written) text = text.substr(0, text.find(' '));
  EXPECT_EQ(written, (std::vector<std::string>{"own1", "own2", "c1", "d1", "b1", "a2", "b2", "a3"}));
}

// A receiver that reads a socket's worth of the outbox at each Read: it
// takes `bytes` from the front, the rest of a message it began included;
// `whole` sees each message it has read whole, before the message is popped
// at `at`, and `popped` runs after each pop.
struct SlowReader {
  std::size_t takenOfFront = 0;

  template <class Whole, class Popped>
  void Read(Outbox& outbox, std::size_t bytes, Outbox::Clock::time_point at, Whole whole, Popped popped) {
    for (std::size_t read = bytes; read > 0 && !outbox.empty();) {
      const std::string& front = outbox.Front();
      const std::size_t piece = std::min(read, front.size() - takenOfFront);
      read -= piece;
      takenOfFront += piece;
      if (takenOfFront < front.size()) break;
      whole(front);
      outbox.Pop(at);
      takenOfFront = 0;
      popped();
    }
  }
};

// A party floods a receiver that reads 16 KiB every 100 ms from N connections
// with 2 KiB relays, each offering more until one is refused, while an
// operator relays 1 KiB every 200 ms: each is taken, and read whole within a
// second, since it had nothing waiting and goes after the message being
// written. Ten seconds, in steps of 100 ms.
TEST(OutboxTest, AnOperatorsRelaysPassBesideAPartyFloodingFromManyConnections) {
  using std::chrono::milliseconds;
  constexpr std::size_t kFloodBytes = 2 * 1024, kOperatorBytes = 1024, kReadBytes = 16 * 1024;
  constexpr Outbox::Sender kOperator = 1000;
  for (const std::size_t connections : {1, 8, 14}) {
    SCOPED_TRACE(std::to_string(connections) + " flooding connections");
    Outbox outbox;
    const auto start = Outbox::Clock::now();
    std::vector<Outbox::Clock::time_point> sent;
    std::vector<milliseconds> took;
    std::size_t refused = 0;
    SlowReader reader;
    for (int step = 0; step < 100; ++step) {
      const auto now = start + milliseconds(100 * step);
      for (bool more = true; more;) {
        more = false;
        for (Outbox::Sender flooder = 1; flooder <= connections; ++flooder) {
          more |= outbox.PushRelayed(std::string(kFloodBytes, 'f'), flooder, now);
        }
      }
      if (step % 2 == 0) {
        if (outbox.PushRelayed("operator " + std::to_string(sent.size()) + std::string(kOperatorBytes - 16, ' '),
                               kOperator, now)) {
          sent.push_back(now);
        } else {
          ++refused;
        }
      }
      ASSERT_LE(outbox.relayedBytes(), Outbox::kMaxBytes);
      // The receiver reads; a message counts as delivered once read whole.
      const auto readAt = now + milliseconds(100);
      reader.Read(
          outbox, kReadBytes, readAt,
          [&](const std::string& front) {
            if (front.rfind("operator ", 0) != 0) return;
            EXPECT_EQ(front.rfind("operator " + std::to_string(took.size()) + " ", 0), 0u) << "out of order";
            took.push_back(std::chrono::duration_cast<milliseconds>(readAt - sent[took.size()]));
          },
          [] {});
    }
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(sent.size(), 50u);
    ASSERT_GE(took.size(), sent.size() - 1) << "delivered";
    for (std::size_t i = 0; i < took.size(); ++i) {
      EXPECT_LE(took[i], milliseconds(1000)) << "relay " << i;
    }
  }
}

// The largest message `sender` may relay now (at most the largest the
// server reads), 0 when none.
std::size_t Largest(const Outbox& outbox, Outbox::Sender sender, Outbox::Clock::time_point now) {
  std::size_t fits = 0, refused = Outbox::kMaxMessageBytes + 1;
  while (refused - fits > 1) {
    const std::size_t middle = fits + (refused - fits) / 2;
    (outbox.FitsRelayed(middle, sender, now) ? fits : refused) = middle;
  }
  return fits;
}

// A receiver reads 16 KiB every 100 ms. A party floods it from N connections,
// each offering messages until one is refused, and again at once after every
// message the receiver reads, so that the room is as full as the rules let
// it be whenever the operator offers one; an operator relays 1 KiB every 200
// ms for 18 s. Each of the operator's messages is taken and read whole within
// 2 s. Steps of 100 ms, 20 s.
TEST(OutboxTest, AnOperatorsRelaysPassBesideFloodsOfEverySize) {
  using std::chrono::milliseconds;
  constexpr std::size_t kKiB = 1024, kReadBytes = 16 * kKiB;
  constexpr Outbox::Sender kOperator = 1000;
  struct Flood {
    const char* name;
    std::size_t bytes;  // 0: as large as the share allows, at least 1 KiB; 1: halving
  };
  const Flood floods[] = {
      {"2 KiB messages", 2 * kKiB},
      {"256 KiB messages", 256 * kKiB},
      {"messages as large as their share allows", 0},
      {"4 MiB, 2 MiB, 1 MiB, ... each as large as the rule leaves it", 1},
  };
  for (const Flood& flood : floods) {
    for (const std::size_t connections : {1, 4, 8, 14}) {
      SCOPED_TRACE(std::to_string(connections) + " flooding connections, " + flood.name);
      Outbox outbox;
      const auto start = Outbox::Clock::now();
      auto now = start;
      // As the server offers a message: one past the bound is refused before
      // it reaches the outbox.
      const auto offer = [&](Outbox::Sender sender, std::size_t bytes) {
        return bytes <= Outbox::kMaxRelayedBytes &&
               outbox.PushRelayed(std::string(bytes, sender == kOperator ? 'o' : 'f'), sender, now);
      };
      const auto refill = [&] {
        for (Outbox::Sender flooder = 1; flooder <= connections; ++flooder) {
          if (flood.bytes > 1) {
            while (offer(flooder, flood.bytes)) {
            }
          } else if (flood.bytes == 0) {
            while (offer(flooder, std::max(kKiB, Largest(outbox, flooder, now)))) {
            }
          } else {
            for (std::size_t bytes = Outbox::kMaxMessageBytes; bytes >= kKiB;) {
              bytes = offer(flooder, bytes) ? Outbox::kMaxMessageBytes : bytes / 2;
            }
          }
        }
      };
      std::vector<Outbox::Clock::time_point> sent;
      std::vector<milliseconds> took;
      std::size_t refused = 0;
      SlowReader reader;
      for (int step = 0; step < 200; ++step) {
        now = start + milliseconds(100 * step);
        refill();
        if (step % 2 == 0 && step < 180) {
          if (offer(kOperator, kKiB)) {
            sent.push_back(now);
          } else {
            ++refused;
          }
        }
        ASSERT_LE(outbox.relayedBytes(), Outbox::kMaxBytes);
        // The receiver reads; a message counts as read once read whole.
        const auto readAt = now + milliseconds(100);
        reader.Read(
            outbox, kReadBytes, now,
            [&](const std::string& front) {
              if (front[0] != 'f') took.push_back(std::chrono::duration_cast<milliseconds>(readAt - sent[took.size()]));
            },
            refill);
      }
      EXPECT_EQ(refused, 0u);
      EXPECT_EQ(took.size(), sent.size()) << "read of " << sent.size();
      for (std::size_t i = 0; i < took.size(); ++i) {
        EXPECT_LE(took[i], milliseconds(2000)) << "relay " << i;
      }
    }
  }
}

// Thousands of connections each relay one small message to a receiver and
// close, 1,000 a second, while an operator relays 1 KiB every 100 ms; the
// receiver reads everything at once. A sender stops counting among the
// room's senders when its connection closes, whether its message was
// written or still waits: every message is taken. Five seconds, in steps
// of 10 ms.
TEST(OutboxTest, SendersThatRelayOnceAndCloseLeaveTheirShareAtOnce) {
  constexpr Outbox::Sender kOperator = 1 << 20;
  for (const bool closedBeforeWritten : {false, true}) {
    SCOPED_TRACE(closedBeforeWritten ? "closed while its message waits" : "closed once its message was written");
    Outbox outbox;
    const auto start = Outbox::Clock::now();
    Outbox::Sender next = 1;
    std::size_t refused = 0, operatorTaken = 0;
    for (int step = 0; step < 500; ++step) {
      const auto now = start + std::chrono::milliseconds(10 * step);
      for (int i = 0; i < 10; ++i, ++next) {
        refused += !outbox.PushRelayed("relay of " + std::to_string(next), next, now);
        if (closedBeforeWritten) outbox.SenderClosed(next);
        Drain(outbox, now);
        if (!closedBeforeWritten) outbox.SenderClosed(next);
      }
      if (step % 10 == 0) {
        operatorTaken += outbox.PushRelayed(std::string(1024, 'o'), kOperator, now);
        Drain(outbox, now);
      }
    }
    EXPECT_EQ(refused, 0u) << "of " << next - 1;
    EXPECT_EQ(operatorTaken, 50u);
    EXPECT_EQ(outbox.relayedBytes(), 0u);
  }
}

// The notification that a name has a new holder counts against the joiner's
// share; one that does not fit is kept, the latest for its name, and goes
// out once its joiner has room again, after those queued before it.
TEST(OutboxTest, KeepsTheLatestNotificationOfANameUntilRoomAllows) {
  struct Step {
    char what;  // 'r': the sender fills its share, 'n': notification about `name`, 'f': ForgetKept
    Outbox::Sender sender;
    std::string name, text;
    bool queued = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> written;  // after the steps, every notification in order
  };
  const Case cases[] = {
      {"moves while the joiner's share is full: the latest is told",
       {{'r', 1, "", "large"},
        {'n', 1, "desk", "desk: A", false},
        {'n', 1, "desk", "desk: B", false},
        {'n', 1, "other", "other: C", false}},
       {"desk: B", "other: C"}},
      {"a newer notification that fits replaces the one kept",
       {{'r', 1, "", "large"}, {'n', 1, "desk", "desk: A", false}, {'n', 2, "desk", "desk: B"}},
       {"desk: B"}},
      {"notifications keep the order of the joins whoever joined",
       {{'r', 1, "", "large"},
        {'n', 2, "desk", "desk: B"},
        {'n', 1, "desk", "desk: A", false},
        {'n', 2, "desk", "desk: B again"},
        {'n', 1, "desk", "desk: A again", false}},
       {"desk: B", "desk: B again", "desk: A again"}},
      {"a watcher told anew forgets what was kept",
       {{'r', 1, "", "large"}, {'n', 1, "desk", "desk: A", false}, {'f', 0, "", ""}},
       {}},
  };
  const auto now = Outbox::Clock::now();
  for (const Case& c : cases) {
    Outbox outbox;
    for (const Step& s : c.steps) {
      if (s.what == 'r') {
        ASSERT_GT(Fill(outbox, s.sender, Outbox::kMaxRelayedBytes, now), 0u) << c.name;
      } else if (s.what == 'n') {
        EXPECT_EQ(outbox.PushNotification(s.name, s.text, s.sender, now), s.queued) << c.name << ": " << s.text;
      } else if (s.what == 'f') {
        outbox.ForgetKept();
      }
    }
    std::vector<std::string> written;
    for (const std::string& text : Drain(outbox, now)) {
      if (text.size() < Outbox::kMaxRelayedBytes) written.push_back(text);
    }
    EXPECT_EQ(written, c.written) << c.name;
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
  // A sender's small messages go out together, within its quantum.
  const char* const order[] = {"own", "from one", "one again", "from two"};
  for (const char* text : order) {
    EXPECT_EQ(outbox.Front(), text);
    outbox.Pop(now);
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
    char what;  // 'r': a relayed message refused, 't': bytes taken, 'a': one accepted, 'b': one past the bound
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
      {"a message past the bound says nothing of the receiver", {{'b', 0}}, 3600, false, std::nullopt},
  };
  const auto start = Outbox::Clock::now();
  for (const Case& c : cases) {
    Outbox outbox;
    ASSERT_GT(Fill(outbox, 1, Outbox::kMaxRelayedBytes, start), 0u);
    for (const Event& e : c.events) {
      const auto at = start + seconds(e.at);
      if (e.what == 'r') {
        ASSERT_FALSE(outbox.PushRelayed("x", 1, at)) << c.name;
      } else if (e.what == 'a') {
        ASSERT_TRUE(outbox.PushRelayed("x", 2, at)) << c.name;
      } else if (e.what == 'b') {
        ASSERT_FALSE(outbox.PushRelayed(std::string(Outbox::kMaxRelayedBytes + 1, 'x'), 2, at)) << c.name;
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
  ASSERT_GT(Fill(outbox, 1, Outbox::kMaxRelayedBytes, start), 0u);
  ASSERT_FALSE(outbox.PushRelayed("x", 1, start));
  EXPECT_FALSE(outbox.Stalled(start + std::chrono::milliseconds(199)));
  EXPECT_TRUE(outbox.Stalled(start + std::chrono::milliseconds(200)));
}

}  // namespace
}  // namespace signaling_server
