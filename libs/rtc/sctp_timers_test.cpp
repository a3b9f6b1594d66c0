// usrsctp's timer thread runs while an SCTP association lives and sleeps
// once the last one is gone: an idle process after a session wakes no more
// often than one that never had a session.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "libs/rtc/peer_impl.h"
#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace rtc {
namespace {

using testing::LoopbackConfig;
using testing::Recorder;
using testing::Signaling;
using namespace std::chrono_literals;

// Two connections of this process with a "main" channel from the offerer to
// the answerer, which counts what arrives.
struct TimerSession {
  Recorder recorder;
  Signaling signaling;
  std::unique_ptr<PeerConnection> offerer = std::make_unique<PeerConnection>(LoopbackConfig());
  std::unique_ptr<PeerConnection> answerer = std::make_unique<PeerConnection>(LoopbackConfig());
  std::shared_ptr<DataChannel> sender;
  std::shared_ptr<DataChannel> receiver;  // under recorder
  bool open = false;                      // under recorder
  size_t received = 0;                    // under recorder

  // False when the channel does not open in time.
  bool Connect() {
    signaling.Join(*offerer, *answerer);
    answerer->onDataChannel([this](std::shared_ptr<DataChannel> channel) {
      channel->onMessage([this](message_variant) { recorder.Update([&] { ++received; }); });
      recorder.Update([&] { receiver = channel; });
    });
    sender = offerer->createDataChannel("main");
    sender->onOpen([this] { recorder.Update([&] { open = true; }); });
    return recorder.WaitFor([&] { return open && receiver; });
  }
  ~TimerSession() {
    signaling.Detach();
    std::shared_ptr<DataChannel> channel;
    {
      std::lock_guard<std::mutex> lock(recorder.mutex());
      channel.swap(receiver);
    }
    channel.reset();  // never under a lock that its callbacks take
    sender.reset();
    offerer.reset();
    answerer.reset();
  }
};

// Every connection of the process loses 3 % of the SCTP packets it sends
// while this lives.
struct PacketLoss {
  PacketLoss() { detail::SetSctpPacketLossForTesting(30); }
  ~PacketLoss() { detail::SetSctpPacketLossForTesting(0); }
};

// After a session the timer thread comes to rest; the next association
// wakes it, and its timers work: with packets lost, what is lost at the end
// of a burst is sent again only when the retransmission timer fires.
TEST(SctpTimersTest, RestWithoutAnAssociationAndRunAgainForTheNext) {
  {
    TimerSession session;
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(detail::SctpTimersAtRestForTesting()) << "at rest while an association lives";
    session.sender->send(std::string("hello"));
    ASSERT_TRUE(session.recorder.WaitFor([&] { return session.received == 1; }));
  }
  ASSERT_TRUE(detail::WaitSctpTimersAtRestForTesting(1min))
      << "usrsctp's timers still run with no SCTP socket left";

  const uint64_t ticksAtRest = detail::SctpTimerTicksForTesting();
  {
    PacketLoss loss;
    TimerSession session;
    const bool connected = session.Connect();
    EXPECT_TRUE(connected);
    if (connected) {
      EXPECT_FALSE(detail::SctpTimersAtRestForTesting()) << "at rest while an association lives";
      const size_t kCount = 2;
      for (size_t i = 0; i < kCount; ++i) session.sender->send(binary(256 * 1024, std::byte(i)));
      const bool crossed = session.recorder.WaitFor([&] { return session.received == kCount; }, 1min);
      {
        std::lock_guard<std::mutex> lock(session.recorder.mutex());
        EXPECT_TRUE(crossed) << "received " << session.received << " of " << kCount << " messages";
      }
      // The thread ticks again while the association lives.
      const auto deadline = std::chrono::steady_clock::now() + 1min;
      while (detail::SctpTimerTicksForTesting() == ticksAtRest && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
      EXPECT_GT(detail::SctpTimerTicksForTesting(), ticksAtRest) << "no timer tick while an association lives";
    }
  }
  EXPECT_TRUE(detail::WaitSctpTimersAtRestForTesting(1min)) << "usrsctp's timers still run after the second session";
}

}  // namespace
}  // namespace rtc
