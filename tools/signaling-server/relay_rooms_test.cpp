#include "tools/signaling-server/relay_rooms.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

using Number = RelayRooms::Number;

// An open connection's outbox, as the server keeps it, that counts the
// closes it is told of.
class CountingReceiver : public RelayRooms::Receiver {
 public:
  void SenderClosed(Number sender) override {
    ++visits;
    outbox.SenderClosed(sender);
  }
  void WatchSenders(Outbox::Remembering remembering) override { outbox.WatchSenders(std::move(remembering)); }

  Outbox outbox;
  int visits = 0;
};

// Connections 1..n open as receivers, and the rooms that hold them.
struct OpenConnections {
  explicit OpenConnections(std::size_t n) {
    for (Number number = 1; number <= n; ++number) Open(number);
  }
  CountingReceiver& Open(Number number) {
    auto receiver = std::make_shared<CountingReceiver>();
    rooms.Add(number, receiver);
    return *(receivers[number] = std::move(receiver));
  }
  // The receivers told of a close so far.
  std::set<Number> Visited() const {
    std::set<Number> visited;
    for (const auto& [number, receiver] : receivers) {
      if (receiver->visits > 0) visited.insert(number);
    }
    return visited;
  }

  RelayRooms rooms;
  std::map<Number, std::shared_ptr<CountingReceiver>> receivers;
};

// A close is told to the receivers that remember the sender when it closes
// and to no other, however many are open: each outbox that offered, held or
// forgot the sender's messages keeps the rooms in step.
TEST(RelayRoomsTest, ACloseVisitsOnlyTheReceiversThatRememberTheSender) {
  using std::chrono::seconds;
  struct Step {
    char what;  // 'r': the sender relays, 'n': a join's notification counted as its, 'w': the receiver
                // writes all that waits, 'o': another sender relays, 'x': the receiver's outbox is cleared
                // (its write failed), 'c': the receiver closes
    Number receiver;
    int at = 0;  // seconds
  };
  struct Case {
    const char* name;
    std::size_t others;  // open connections beside the sender, numbered from 1
    std::vector<Step> steps;
    std::set<Number> visited;
  };
  const Case cases[] = {
      {"relayed nothing, no one else open", 0, {}, {}},
      {"relayed nothing, 10 open", 10, {}, {}},
      {"relayed nothing, 1,000 open", 1000, {}, {}},
      {"relayed to one of 10", 10, {{'r', 4}}, {4}},
      {"relayed to each of 10", 10,
       {{'r', 1}, {'r', 2}, {'r', 3}, {'r', 4}, {'r', 5}, {'r', 6}, {'r', 7}, {'r', 8}, {'r', 9}, {'r', 10}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"relayed to three of 1,000, twice to one", 1000, {{'r', 1}, {'r', 500}, {'r', 1000}, {'r', 500}}, {1, 500, 1000}},
      {"a join's notification to one of 1,000", 1000, {{'n', 7}}, {7}},
      {"a receiver that wrote what was relayed still remembers it a while", 1000, {{'r', 3}, {'w', 3}}, {3}},
      {"a receiver that forgot it once another sender offered later", 1000,
       {{'r', 3}, {'r', 9}, {'w', 3}, {'o', 3, 10}}, {9}},
      {"a receiver whose outbox was cleared", 1000, {{'r', 3}, {'r', 9}, {'x', 3}}, {9}},
      {"a receiver that closed first", 1000, {{'r', 3}, {'r', 9}, {'c', 9}}, {3}},
  };
  const auto start = Outbox::Clock::now();
  for (const Case& c : cases) {
    OpenConnections open(c.others);
    // `other` relays only: it need not be open here.
    const Number sender = c.others + 1, other = c.others + 2;
    open.Open(sender);
    for (const Step& s : c.steps) {
      Outbox& outbox = open.receivers.at(s.receiver)->outbox;
      const auto at = start + seconds(s.at);
      bool taken = true;
      if (s.what == 'r') taken = outbox.PushRelayed("relayed", sender, at);
      if (s.what == 'n') taken = outbox.PushNotification("desk", "joined", sender, at);
      if (s.what == 'o') taken = outbox.PushRelayed("relayed", other, at);
      ASSERT_TRUE(taken) << c.name;
      if (s.what == 'w') {
        for (; !outbox.empty(); outbox.Pop(at)) {
        }
      }
      if (s.what == 'x') outbox.Clear();
      if (s.what == 'c') {
        open.rooms.Remove(s.receiver);
        open.receivers.erase(s.receiver);
      }
    }
    open.rooms.Remove(sender);
    EXPECT_EQ(open.Visited(), c.visited) << c.name;
    int visits = 0;
    for (const auto& [number, receiver] : open.receivers) visits += receiver->visits;
    EXPECT_EQ(visits, static_cast<int>(c.visited.size())) << c.name << ": each told once";
    EXPECT_TRUE(open.rooms.ReceiversOf(sender).empty()) << c.name;
  }
}

// Offers `sender`'s largest messages to a copy of `outbox` until one does
// not fit: how many the sender may relay now.
std::size_t Room(const Outbox& outbox, Number sender, Outbox::Clock::time_point now) {
  Outbox copy = outbox;
  copy.WatchSenders(nullptr);
  std::size_t taken = 0;
  while (copy.PushRelayed(std::string(Outbox::kMaxRelayedBytes, 'x'), sender, now)) ++taken;
  return taken;
}

// A sender relays to some receivers and closes; one of them closed before
// it. The receivers left no longer count it among their room's senders:
// another sender finds the room it would have had if the outbox had been
// told of the close itself, more than while the sender counted. Once every
// connection has closed nothing is remembered.
TEST(RelayRoomsTest, ReceiversGiveAClosedSendersShareBack) {
  enum Role { kWritten, kWaiting, kClosesFirst, kNotRelayedTo };
  struct Receiver {
    const char* name;
    Role role;
  };
  const Receiver receivers[] = {
      {"its message written", kWritten},
      {"its message waiting", kWaiting},
      {"closed before the sender", kClosesFirst},
      {"never relayed to", kNotRelayedTo},
  };
  constexpr Number kSender = 100, kOther = 101;
  const auto now = Outbox::Clock::now();
  OpenConnections open(std::size(receivers));
  open.Open(kSender);
  open.Open(kOther);
  // What each receiver's outbox would be if told of the close itself.
  std::map<Number, Outbox> told;
  std::map<Number, std::size_t> before;
  for (Number number = 1; number <= std::size(receivers); ++number) {
    const Receiver& r = receivers[number - 1];
    Outbox& outbox = open.receivers.at(number)->outbox;
    ASSERT_TRUE(outbox.PushRelayed("from the other", kOther, now)) << r.name;
    if (r.role != kNotRelayedTo) {
      ASSERT_TRUE(outbox.PushRelayed("from the sender", kSender, now)) << r.name;
    }
    if (r.role == kWritten) {
      for (; !outbox.empty(); outbox.Pop(now)) {
      }
    }
    before[number] = Room(outbox, kOther, now);
    told[number] = outbox;
    told[number].WatchSenders(nullptr);
    told[number].SenderClosed(kSender);
    if (r.role == kClosesFirst) {
      open.rooms.Remove(number);
      open.receivers.erase(number);
    }
  }
  EXPECT_EQ(open.rooms.ReceiversOf(kSender).size(), 2u);

  open.rooms.Remove(kSender);
  open.receivers.erase(kSender);
  for (Number number = 1; number <= std::size(receivers); ++number) {
    const Receiver& r = receivers[number - 1];
    if (r.role == kClosesFirst) continue;
    const std::size_t after = Room(open.receivers.at(number)->outbox, kOther, now);
    EXPECT_EQ(after, Room(told[number], kOther, now)) << r.name;
    if (r.role == kNotRelayedTo) {
      EXPECT_EQ(after, before[number]) << r.name;
    } else {
      EXPECT_GT(after, before[number]) << r.name << ": the share did not come back";
    }
  }
  EXPECT_TRUE(open.rooms.ReceiversOf(kSender).empty());
  for (const auto& [number, receiver] : open.receivers) open.rooms.Remove(number);
  EXPECT_EQ(open.rooms.size(), 0u) << "remembered after every connection closed";
}

}  // namespace
}  // namespace signaling_server
