// Frame pacing, the frame slot, display enumeration and capture of one
// display, on the memory desk and a manual clock.

#include <thread>

#include <gtest/gtest.h>

#include "libs/fh-lib/implementation/remotecontrol/capturer_thread_policy.h"
#include "libs/fh-lib/implementation/remotecontrol/display_manager.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"
#include "libs/os-layer/displays_memory.h"
#include "libs/os-layer/screen_capturer_memory.h"

namespace vuri {
namespace farhand {
namespace {

using std::chrono::milliseconds;
using testing::ManualClock;

// The frame time after feeding windows of ten equal samples (seconds) into a
// controller at 25 fps, asking for the next frame after each window.
struct PacingCase {
  const char* name;
  std::vector<float> windows;
  float expected;
};

TEST(FramePacing, FollowsTheAverageWithADeadBandAndNeverBelowThePeriod) {
  const std::vector<PacingCase> cases = {
      {"fast captures keep the period", {0.010f, 0.010f}, 0.04f},
      {"ten slow samples set the average", {0.060f}, 0.060f},
      {"a move inside the dead band is ignored", {0.0600f, 0.0604f}, 0.0600f},
      {"a move past the dead band is taken", {0.0600f, 0.0606f}, 0.0606f},
      {"an average below the period falls back to it", {0.060f, 0.030f}, 0.04f},
      {"a lower average above the period is followed", {0.080f, 0.050f}, 0.050f},
  };
  ManualClock clock;
  for (const auto& c : cases) {
    AdaptiveFrameTimeController<FrameAverageScore> pacing(1.0f / 25, 10, clock);
    float frame_time = 0;
    for (float s : c.windows) {
      for (int i = 0; i < 10; ++i) pacing.AddSample(s);
      frame_time = pacing.NextFrame().second;
    }
    EXPECT_NEAR(frame_time, c.expected, 1e-6) << c.name;
  }
  // Until ten samples are in, the period holds whatever they say.
  AdaptiveFrameTimeController<FrameAverageScore> pacing(1.0f / 25, 10, clock);
  for (int i = 0; i < 9; ++i) pacing.AddSample(0.5f);
  EXPECT_FLOAT_EQ(pacing.NextFrame().second, 0.04f);
}

// A capturer whose captures take a scripted time on the manual clock.
class TimedCapturer final : public remotecontrol::ScreenCapturer {
 public:
  TimedCapturer(ManualClock& clock, milliseconds duration, bool succeed)
      : clock_(clock), duration_(duration), succeed_(succeed) {}
  bool AcquireNextFrame(Image& image) override {
    clock_.Advance(duration_);
    ++calls;
    given.push_back(image.mData.empty() ? nullptr : image.mData.data());
    if (!succeed_) return false;
    image.mWidth = 2;
    image.mHeight = 2;
    image.mFormat = Image::kFormatBgrx;
    image.mData.assign(16, static_cast<std::uint8_t>(calls));
    return true;
  }
  DisplayInfo GetDisplayInfo() const override { return {}; }
  int calls = 0;
  std::vector<const std::uint8_t*> given;  // the buffer each capture was handed

 private:
  ManualClock& clock_;
  milliseconds duration_;
  bool succeed_;
};

class CapturePolicyTest : public testing::SessionFixture {};

TEST_F(CapturePolicyTest, CyclesLastTheFrameTimeOrTheCaptureTime) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> fps;
    milliseconds capture;
    bool succeed;
    int cycles;
    milliseconds last_sleep;  // of the last cycle
  };
  const std::vector<Case> cases = {
      {"fast captures wait out 40 ms", 25, milliseconds(10), true, 3, milliseconds(30)},
      {"slow captures stretch the frame time after ten", 25, milliseconds(60), true, 12, milliseconds(0)},
      {"a failed capture still waits out the period", 25, milliseconds(5), false, 3, milliseconds(35)},
      {"no fps gives 25", std::nullopt, milliseconds(10), true, 2, milliseconds(30)},
      {"fps 0 falls back to 25", 0, milliseconds(10), true, 2, milliseconds(30)},
      {"a negative fps falls back to 25", -5, milliseconds(10), true, 2, milliseconds(30)},
  };
  for (const auto& c : cases) {
    options.fps = c.fps;
    ManualClock clock;
    TimedCapturer capturer(clock, c.capture, c.succeed);
    CapturedFrameSlot slot;
    CapturerThreadPolicy policy(context, slot, &capturer, clock);
    for (int i = 0; i < c.cycles; ++i) EXPECT_FALSE(policy.ThreadMain()) << c.name;
    const auto sleeps = clock.Sleeps();
    const auto last = sleeps.empty() ? std::chrono::nanoseconds(0) : sleeps.back();
    const double last_ms = std::chrono::duration<double, std::milli>(last).count();
    EXPECT_NEAR(last_ms, double(c.last_sleep.count()), 0.01)
        << c.name;
    std::lock_guard<std::mutex> lock(slot.mMutex);
    EXPECT_EQ(slot.mReady, c.succeed) << c.name;
  }
}

// Capture, take and hand back, as the two threads do: the second capture
// reuses the first frame's buffer, and a failed capture keeps the buffer for
// the next one.
TEST_F(CapturePolicyTest, CapturesIntoTheBufferTheEncoderHandedBack) {
  ManualClock clock;
  CapturedFrameSlot slot;
  TimedCapturer capturer(clock, milliseconds(1), true);
  CapturerThreadPolicy policy(context, slot, &capturer, clock);
  policy.ThreadMain();
  Image taken = slot.Take();
  const std::uint8_t* buffer = taken.mData.data();
  slot.Recycle(std::move(taken));
  policy.ThreadMain();
  ASSERT_EQ(capturer.given.size(), 2u);
  EXPECT_EQ(capturer.given[0], nullptr);
  EXPECT_EQ(capturer.given[1], buffer);

  TimedCapturer failing(clock, milliseconds(1), false);
  CapturerThreadPolicy failing_policy(context, slot, &failing, clock);
  slot.Recycle(slot.Take());
  failing_policy.ThreadMain();
  failing_policy.ThreadMain();
  ASSERT_EQ(failing.given.size(), 2u);
  EXPECT_EQ(failing.given[1], buffer);
}

TEST(FrameSlot, KeepsOnlyTheNewestFrameAndWakesOnStop) {
  CapturedFrameSlot slot;
  Image first;
  first.mData.assign(100, 1);
  Image second;
  second.mWidth = 7;
  second.mData.assign(10, 2);
  slot.Publish(std::move(first));
  slot.Publish(std::move(second));
  Image taken = slot.Take();
  EXPECT_EQ(taken.mWidth, 7u);
  EXPECT_EQ(taken.mData.size(), 10u);
  EXPECT_TRUE(slot.mImage.mData.empty());
  // The replaced frame is the spare, handed out once.
  Image spare = slot.TakeSpare();
  EXPECT_EQ(spare.mData, std::vector<std::uint8_t>(100, 1));
  EXPECT_TRUE(slot.TakeSpare().mData.empty());
  slot.Recycle(std::move(taken));
  EXPECT_EQ(slot.TakeSpare().mData.size(), 10u);

  // A waiting take returns with an empty image after a stop request.
  std::thread taker([&] { taken = slot.Take(); });
  slot.WakeTaker();
  taker.join();
  EXPECT_TRUE(taken.mData.empty());
}

TEST(DisplayEnumeration, RecordsInPointsWithSignedOriginsAndWithoutMirrors) {
  auto displays = std::make_unique<os::DisplaysMemory>(std::vector<os::DisplayDescription>{
      {"main", {0, 0, 1440, 900}, 2880, 1800, true, false},
      {"mirror", {0, 0, 1440, 900}, 1440, 900, false, false},
      {"left", {-1920, -200, 1920, 1080}, 1920, 1080, false, false},
      {"odd", {1440, 0, 1367, 769}, 1367, 769, false, false},
  });
  remotecontrol::DisplayManagerCocoa manager(std::move(displays));
  const auto records = manager.EnumerateDisplays();
  ASSERT_EQ(records.size(), 3u);
  struct Expect {
    std::uint32_t index;
    std::int32_t x, y;
    std::uint32_t width, height;
  };
  const Expect expected[] = {{0, 0, 0, 1440, 900}, {2, -1920, -200, 1920, 1080}, {3, 1440, 0, 1366, 768}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].mIndex, expected[i].index) << i;
    EXPECT_EQ(records[i].mX, expected[i].x) << i;
    EXPECT_EQ(records[i].mY, expected[i].y) << i;
    EXPECT_EQ(records[i].mWidth, expected[i].width) << i;
    EXPECT_EQ(records[i].mHeight, expected[i].height) << i;
    EXPECT_EQ(records[i].mScale, 1u) << i;
  }
  EXPECT_TRUE(remotecontrol::DisplayManagerCocoa(nullptr).EnumerateDisplays().empty());
}

TEST(ScreenCapture, CapturesADisplayLeftOfAndAboveTheMainOneWhereItIs) {
  auto framebuffer = std::make_shared<os::MemoryFramebuffer>(os::Rect{-64, -32, 128, 64});
  framebuffer->SetPixel(-64, -32, 0x112233);  // top-left of the left display
  framebuffer->SetPixel(0, 0, 0x445566);      // top-left of the main display
  DisplayInfo left;
  left.mX = -64;
  left.mY = -32;
  left.mWidth = 64;
  left.mHeight = 32;
  remotecontrol::ScreenCapturerCocoa capturer(left, std::make_unique<os::ScreenCapturerMemory>(framebuffer));
  Image image;
  image.mData.assign(100000, 9);  // a larger buffer from an earlier frame is shrunk
  ASSERT_TRUE(capturer.AcquireNextFrame(image));
  EXPECT_EQ(image.mFormat, 3u);
  EXPECT_EQ(image.mWidth, 64u);
  EXPECT_EQ(image.mHeight, 32u);
  ASSERT_EQ(image.mData.size(), 64u * 32 * 4);
  EXPECT_EQ(image.mData[0], 0x33);
  EXPECT_EQ(image.mData[1], 0x22);
  EXPECT_EQ(image.mData[2], 0x11);

  DisplayInfo main = left;
  main.mX = 0;
  main.mY = 0;
  remotecontrol::ScreenCapturerCocoa main_capturer(main, std::make_unique<os::ScreenCapturerMemory>(framebuffer));
  ASSERT_TRUE(main_capturer.AcquireNextFrame(image));
  EXPECT_EQ(image.mData[0], 0x66);

  // Failures: an empty record, a refused capture, no platform capturer.
  DisplayInfo empty = left;
  empty.mWidth = 0;
  EXPECT_FALSE(remotecontrol::ScreenCapturerCocoa(empty, std::make_unique<os::ScreenCapturerMemory>(framebuffer))
                   .AcquireNextFrame(image));
  framebuffer->SetFailing(true);
  EXPECT_FALSE(capturer.AcquireNextFrame(image));
  EXPECT_FALSE(remotecontrol::ScreenCapturerCocoa(left, nullptr).AcquireNextFrame(image));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
