#include "tools/signaling-server/byte_turns.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

// Steps on one ByteTurns of quantum 100: a message queued ('q', named by its
// sender's letter and a number, of `bytes`) or the one being written sent
// ('s'). After the steps, everything left is sent; `sent` is the order of all.
TEST(ByteTurnsTest, SendsInTurnsByBytesAndASenderWithLittleWaitingNext) {
  struct Step {
    char what;
    std::string name;
    std::size_t bytes = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"one sender's messages keep their order", {{'q', "a1", 500}, {'q', "a2", 1}, {'q', "a3", 500}}, {"a1", "a2", "a3"}},
      {"small messages go together within a quantum",
       {{'q', "a1", 30}, {'q', "a2", 30}, {'q', "b1", 30}, {'q', "a3", 30}, {'q', "a4", 30}},
       {"a1", "a2", "a3", "b1", "a4"}},
      {"large messages go one of each sender in turn, a small one goes next after the one being written",
       {{'q', "a1", 300}, {'q', "a2", 300}, {'q', "a3", 300}, {'q', "b1", 300}, {'q', "b2", 300},
        {'q', "b3", 300}, {'s', ""}, {'q', "o1", 10}},
       {"a1", "b1", "o1", "a2", "b2", "a3", "b3"}},
      {"a sender of larger messages gets as many bytes, not as many messages",
       {{'q', "a1", 300}, {'q', "a2", 300}, {'q', "b1", 100}, {'q', "b2", 100}, {'q', "b3", 100}, {'q', "b4", 100},
        {'q', "b5", 100}, {'q', "b6", 100}},
       {"a1", "b1", "b2", "b3", "a2", "b4", "b5", "b6"}},
      {"a sender in debt that pauses stays behind one that had nothing waiting",
       {{'q', "a1", 300}, {'q', "g1", 50}, {'s', ""}, {'q', "a2", 10}, {'q', "h1", 10}},
       {"a1", "g1", "h1", "a2"}},
      {"a fresh sender whose next message passes its quantum waits its busy turn",
       {{'q', "b1", 300}, {'q', "a1", 60}, {'q', "a2", 60}, {'q', "c1", 10}},
       {"b1", "a1", "c1", "a2"}},
      {"a sender that sent all within its quantum is fresh again",
       {{'q', "a1", 300}, {'q', "a2", 300}, {'q', "a3", 300}, {'q', "o1", 90}, {'s', ""}, {'s', ""}, {'q', "o2", 90}},
       {"a1", "o1", "a2", "o2", "a3"}},
  };
  for (const Case& c : cases) {
    ByteTurns<std::string> turns(100);
    std::vector<std::string> sent;
    for (const Step& s : c.steps) {
      if (s.what == 'q') {
        turns.Push(static_cast<ByteTurns<std::string>::Sender>(s.name[0]), s.name, s.bytes);
      } else {
        ASSERT_FALSE(turns.empty()) << c.name;
        ASSERT_EQ(static_cast<char>(turns.FrontSender()), turns.Front()[0]) << c.name;
        sent.push_back(turns.Pop());
      }
    }
    while (!turns.empty()) sent.push_back(turns.Pop());
    EXPECT_EQ(sent, c.sent) << c.name;
  }
}

TEST(ByteTurnsTest, ClearForgetsEveryoneAndTheirDebts) {
  ByteTurns<std::string> turns(100);
  turns.Push(1, "large", 1000);
  turns.Push(2, "x", 10);
  turns.Clear();
  EXPECT_TRUE(turns.empty());
  turns.Push(2, "y", 10);
  turns.Push(1, "after", 10);
  EXPECT_EQ(turns.Pop(), "y");
  EXPECT_EQ(turns.Pop(), "after");
  EXPECT_TRUE(turns.empty());
}

}  // namespace
}  // namespace signaling_server
