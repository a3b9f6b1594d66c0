#include "tools/signaling-server/outbox.h"

#include <cstddef>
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

}  // namespace
}  // namespace signaling_server
