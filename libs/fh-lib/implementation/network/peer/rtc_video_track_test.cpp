#include "libs/fh-lib/implementation/network/peer/rtc_video_track.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
#include "libs/rtc/rtc.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

class RtcVideoTrackTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  // A track of a connection that never connects: nothing leaves the machine.
  std::shared_ptr<rtc::VideoTrack> NewTrack(const std::string& mid = "video") {
    rtc::VideoTrackInit init;
    init.mid = mid;
    return pc.addVideoTrack(init);
  }
  void RunQueue() {
    for (auto& closure : queue.TakeAll()) closure();
  }

  testing::LogCapture log;
  rtc::PeerConnection pc{[] {
    rtc::Configuration config;
    config.bindAddress = "127.0.0.1";
    return config;
  }()};
};

TEST_F(RtcVideoTrackTest, StampsTheTimeSinceCreationOnTheNinetyKilohertzClock) {
  auto now = std::chrono::steady_clock::time_point{} + 1000s;
  auto track = NewTrack();
  RtcVideoTrack wrapper(context, track, [&now] { return now; });
  const std::uint32_t start = track->startTimestamp();
  struct Case {
    std::chrono::nanoseconds after;
    std::uint32_t ticks;
  } cases[] = {{0ns, 0}, {1s, 90000}, {500ms, 45000}, {1ms, 90}};
  for (const Case& c : cases) {
    now = std::chrono::steady_clock::time_point{} + 1000s + c.after;
    EXPECT_EQ(wrapper.CurrentTimestamp(), static_cast<std::uint32_t>(start + c.ticks)) << c.after.count() << " ns";
  }
  EXPECT_EQ(wrapper.GetMid(), "video");
}

TEST_F(RtcVideoTrackTest, SendOnATrackThatIsNotOpenThrows) {
  RtcVideoTrack wrapper(context, NewTrack());
  EXPECT_THROW(wrapper.Send(std::vector<std::byte>(8, std::byte{1})), std::runtime_error);
}

TEST_F(RtcVideoTrackTest, LogsItsCreationAndMutesOnlyTheMessageEvents) {
  {
    RtcVideoTrack wrapper(context, NewTrack("v\xff" "1"));
    EXPECT_TRUE(log.Has(L"\"v.1\" VIDEO TRACK CREATED")) << log.Dump();
    events.Emit<RtcVideoTrack::MessageBinary>(&wrapper, std::vector<std::byte>(3));
    events.Emit<RtcVideoTrack::MessageString>(&wrapper, std::string("x"));
    events.Emit<RtcVideoTrack::Open>(&wrapper);
  }
  EXPECT_EQ(log.Count(L"RECEIVED EVENT"), 1) << log.Dump();
  EXPECT_TRUE(log.Has(L"Open")) << log.Dump();
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
