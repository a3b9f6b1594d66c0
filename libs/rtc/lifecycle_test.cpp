// Destruction while events are in flight: from inside the object's own
// callbacks, from another thread, and many connect-destroy cycles.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace rtc {
namespace {

using testing::Signaling;
using testing::LoopbackConfig;
using testing::Recorder;
using namespace std::chrono_literals;

// One offerer and one answerer with a "main" channel each way of which the
// test can destroy any part from inside a callback.
struct Session {
  Recorder recorder;
  Signaling signaling;
  std::unique_ptr<PeerConnection> offerer = std::make_unique<PeerConnection>(LoopbackConfig(1 << 20));
  std::unique_ptr<PeerConnection> answerer = std::make_unique<PeerConnection>(LoopbackConfig(1 << 20));
  std::shared_ptr<DataChannel> offererChannel;
  std::shared_ptr<DataChannel> answererChannel;
  bool offererOpen = false, answererOpen = false;
  int received = 0;
  // Set once the object's destructor has returned.
  std::atomic<bool> offererGone{false}, answererGone{false};
  std::atomic<bool> offererChannelGone{false}, answererChannelGone{false};
  std::atomic<int> lateCallbacks{0};

  // Counts a callback that ran after its object was destroyed.
  void Check(const std::atomic<bool>& gone) {
    if (gone) ++lateCallbacks;
  }
};

enum class Destroy { FromTestThread, AnswererInsideOnDataChannel, OffererInsideStateChange, ChannelInsideOnMessage,
                     BothInsideOnMessage };

// Runs one session and destroys it the way `how` says. Returns false on a
// time-out.
bool RunSession(Destroy how, std::string* failure) {
  Session s;
  s.signaling.Join(*s.offerer, *s.answerer);
  s.offerer->onStateChange([&s, how](PeerConnection::State state) {
    s.Check(s.offererGone);
    if (how == Destroy::OffererInsideStateChange && state == PeerConnection::State::Connected) {
      s.signaling.Detach();
      s.offerer.reset();
      s.offererGone = true;
      s.recorder.Update([] {});
    }
  });
  s.answerer->onDataChannel([&s, how](std::shared_ptr<DataChannel> channel) {
    s.Check(s.answererGone);
    if (how == Destroy::AnswererInsideOnDataChannel) {
      s.signaling.Detach();
      s.answerer.reset();
      s.answererGone = true;
      s.recorder.Update([] {});
      return;
    }
    DataChannel* raw = channel.get();
    channel->onOpen([&s] { s.recorder.Update([&] { s.answererOpen = true; }); });
    channel->onMessage([&s, how, raw](message_variant) {
      s.Check(s.answererChannelGone);
      if (how == Destroy::ChannelInsideOnMessage) {
        std::shared_ptr<DataChannel> self;
        {
          std::lock_guard<std::mutex> lock(s.recorder.mutex());
          self.swap(s.answererChannel);
        }
        (void)raw;
        self.reset();  // the channel goes inside its own callback
        s.answererChannelGone = true;
      } else if (how == Destroy::BothInsideOnMessage) {
        s.signaling.Detach();
        s.answerer.reset();
        s.answererGone = true;
      }
      s.recorder.Update([&] { ++s.received; });
    });
    s.recorder.Update([&] { s.answererChannel = channel; });
  });
  s.offererChannel = s.offerer->createDataChannel("main");
  s.offererChannel->onOpen([&s] {
    s.Check(s.offererChannelGone);
    s.recorder.Update([&] { s.offererOpen = true; });
  });

  switch (how) {
    case Destroy::AnswererInsideOnDataChannel:
      if (!s.recorder.WaitFor([&] { return s.answererGone.load(); })) return *failure = "no channel", false;
      break;
    case Destroy::OffererInsideStateChange:
      if (!s.recorder.WaitFor([&] { return s.offererGone.load(); })) return *failure = "never connected", false;
      break;
    default:
      if (!s.recorder.WaitFor([&] { return s.offererOpen && s.answererOpen; })) return *failure = "not open", false;
      s.offererChannel->send(std::string("hello"));
      if (!s.recorder.WaitFor([&] { return s.received == 1; })) return *failure = "no message", false;
      break;
  }
  // Whatever is left goes from the test thread; events still queued for the
  // destroyed objects must not reach their callbacks.
  s.signaling.Detach();
  s.offerer.reset();
  s.offererGone = true;
  std::shared_ptr<DataChannel> channel;
  {
    std::lock_guard<std::mutex> lock(s.recorder.mutex());
    channel.swap(s.answererChannel);
  }
  channel.reset();  // never under a lock that its callbacks take
  s.answererChannelGone = true;
  s.answerer.reset();
  s.answererGone = true;
  // A channel outliving its connection refuses sends with an error.
  try {
    s.offererChannel->send(std::string("late"));
    *failure = "send on a channel of a destroyed connection did not throw";
    return false;
  } catch (const std::runtime_error&) {
  }
  s.offererChannel.reset();
  s.offererChannelGone = true;
  // Everything queued for the destroyed objects has had its turn.
  if (!testing::DrainCallbacks()) return *failure = "callback thread stuck", false;
  if (s.lateCallbacks != 0) {
    *failure = "a callback ran after its object was destroyed";
    return false;
  }
  return true;
}

TEST(LifecycleTest, DestroyingFromInsideCallbacks) {
  struct Case {
    const char* name;
    Destroy how;
  };
  const Case cases[] = {
      {"from the test thread", Destroy::FromTestThread},
      {"answerer inside onDataChannel", Destroy::AnswererInsideOnDataChannel},
      {"offerer inside onStateChange", Destroy::OffererInsideStateChange},
      {"channel inside its onMessage", Destroy::ChannelInsideOnMessage},
      {"answerer inside a channel's onMessage", Destroy::BothInsideOnMessage},
  };
  for (const Case& c : cases) {
    std::string failure;
    EXPECT_TRUE(RunSession(c.how, &failure)) << c.name << ": " << failure;
  }
}

TEST(LifecycleTest, HundredConnectDestroyCycles) {
  const Destroy order[] = {Destroy::FromTestThread, Destroy::ChannelInsideOnMessage, Destroy::FromTestThread,
                           Destroy::BothInsideOnMessage, Destroy::OffererInsideStateChange};
  for (int i = 0; i < 100; ++i) {
    std::string failure;
    ASSERT_TRUE(RunSession(order[i % 5], &failure)) << "cycle " << i << ": " << failure;
  }
}

TEST(LifecycleTest, NoCallbackAfterTheDestructorReturns) {
  // Messages keep arriving while the receiving channel is destroyed from the
  // test thread; none may be delivered after its destructor returned.
  Session s;
  s.signaling.Join(*s.offerer, *s.answerer);
  std::atomic<bool> channelGone{false};
  std::atomic<int> afterDestroy{0};
  s.answerer->onDataChannel([&](std::shared_ptr<DataChannel> channel) {
    channel->onMessage([&](message_variant) {
      if (channelGone) ++afterDestroy;
      s.recorder.Update([&] { ++s.received; });
    });
    s.recorder.Update([&] { s.answererChannel = channel; });
  });
  s.offererChannel = s.offerer->createDataChannel("main");
  s.offererChannel->onOpen([&] { s.recorder.Update([&] { s.offererOpen = true; }); });
  ASSERT_TRUE(s.recorder.WaitFor([&] { return s.offererOpen && s.answererChannel; }));
  for (int i = 0; i < 200; ++i) s.offererChannel->send(std::string(1000, 'x'));
  ASSERT_TRUE(s.recorder.WaitFor([&] { return s.received > 0; }));
  std::shared_ptr<DataChannel> channel;
  {
    std::lock_guard<std::mutex> lock(s.recorder.mutex());
    channel.swap(s.answererChannel);
  }
  channel.reset();
  channelGone = true;
  ASSERT_TRUE(testing::DrainCallbacks());
  EXPECT_EQ(afterDestroy.load(), 0);
}

}  // namespace
}  // namespace rtc
