#include "app/far-hand-client/implementation/events/event_queuer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

struct Numbered {
  int producer;
  int sequence;
};
struct Bytes {
  std::vector<std::uint8_t> data;
};
struct Flag {
  bool value;
};

// Runs what is queued, as the logic thread does.
void RunQueued(SafeQueue& queue) {
  for (auto& closure : queue.TakeAll()) closure();
}

TEST(EventQueuerTest, TwoProducersArriveInOrderPerProducer) {
  testing::LogCapture log;
  EventSystem events;
  SafeQueue queue;
  events.DisableLog<Numbered>();
  constexpr int kEvents = 100000;
  std::vector<int> next(2, 0);
  bool in_order = true;
  events.GetList<Numbered>().Connect([&](const Numbered& e) {
    in_order = in_order && e.sequence == next[e.producer];
    ++next[e.producer];
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < 2; ++p) {
    producers.emplace_back([&queue, &events, p] {
      EventQueuer queuer(queue, events);
      for (int i = 0; i < kEvents; ++i) queuer.Emit<Numbered>(p, i);
    });
  }
  // The consumer side takes batches while the producers run.
  while (next[0] + next[1] < 2 * kEvents) {
    queue.WaitWhileIdle([] { return false; });
    RunQueued(queue);
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(next[0], kEvents);
  EXPECT_EQ(next[1], kEvents);
}

TEST(EventQueuerTest, ArgumentsAreCopiedOrMovedAtTheRaise) {
  EventSystem events;
  SafeQueue queue;
  EventQueuer queuer(queue, events);
  std::vector<std::vector<std::uint8_t>> received;
  events.GetList<Bytes>().Connect([&](const Bytes& b) { received.push_back(b.data); });

  std::vector<std::uint8_t> lvalue{1, 2};
  queuer.Emit<Bytes>(lvalue);
  lvalue.push_back(3);  // changed after the raise
  std::vector<std::uint8_t> rvalue{9, 9, 9};
  queuer.Emit<Bytes>(std::move(rvalue));
  EXPECT_TRUE(rvalue.empty());
  EXPECT_TRUE(received.empty());  // nothing runs before the logic thread does
  RunQueued(queue);
  EXPECT_EQ(received, (std::vector<std::vector<std::uint8_t>>{{1, 2}, {9, 9, 9}}));
}

TEST(EventQueuerTest, GeneratedCallbacksQueueOneEmissionPerCall) {
  EventSystem events;
  SafeQueue queue;
  std::vector<bool> flags;
  events.GetList<Flag>().Connect([&](const Flag& f) { flags.push_back(f.value); });
  std::function<void(bool)> callback = EventQueuer(queue, events).Generate<Flag>();
  std::thread([&] {
    callback(true);
    callback(false);
  }).join();
  RunQueued(queue);
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST(EventQueuerTest, EventOfADestroyedOwnerIsDroppedWithAWarning) {
  testing::LogCapture log;
  EventSystem events;
  SafeQueue queue;
  int handled = 0;
  events.GetList<Bytes>().Connect([&](const Bytes&) { ++handled; });
  auto payload = std::make_shared<int>(5);
  std::weak_ptr<int> payload_alive = payload;
  struct Carrier {
    std::shared_ptr<int> held;
  };
  events.GetList<Carrier>().Connect([&](const Carrier&) { ++handled; });
  {
    auto owner = std::make_unique<EventQueuerLocal>(queue, events);
    std::thread([&] { owner->Emit<Carrier>(std::move(payload)); }).join();
    owner->Emit<Bytes>(std::vector<std::uint8_t>{1});
  }
  EventQueuerLocal living(queue, events);
  living.Emit<Bytes>(std::vector<std::uint8_t>{2});
  RunQueued(queue);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(payload_alive.expired());
  EXPECT_EQ(log.Count(L"!!! NOT SENDING THE EVENT"), 2);
  EXPECT_TRUE(log.Has(L"WARNING <"));
  EXPECT_TRUE(log.Has(L"!!! NOT SENDING THE EVENT vuri::farhand::(anonymous namespace)::Bytes !!!"));
  EXPECT_EQ(log.Count(L"RECEIVED EVENT"), 1);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
