// The stream encoding controller with scripted displays, capturers and
// encoders: display selection, the order of the announcements, key-frame
// requests, encoder retries and the order of shutdown.

#include <algorithm>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/fh-lib/implementation/remotecontrol/remote_control.h"
#include "libs/fh-lib/implementation/remotecontrol/stream_encoding_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"
#include "libs/os-layer/displays_memory.h"
#include "libs/os-layer/screen_capturer_memory.h"

namespace vuri {
namespace farhand {
namespace {

// What the worker threads did, in order; shared by the fakes and the test.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(e);
  }
  std::vector<std::string> Copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
  }
  bool Has(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(entries.begin(), entries.end(), e) != entries.end();
  }
};

class ListedDisplays final : public remotecontrol::DisplayManager {
 public:
  explicit ListedDisplays(std::vector<DisplayInfo> displays) : displays_(std::move(displays)) {}
  std::vector<DisplayInfo> EnumerateDisplays() override { return displays_; }

 private:
  std::vector<DisplayInfo> displays_;
};

class FakeCapturer final : public remotecontrol::ScreenCapturer {
 public:
  FakeCapturer(DisplayInfo display, std::shared_ptr<Journal> journal)
      : display_(std::move(display)), journal_(std::move(journal)) {}
  bool AcquireNextFrame(Image& image) override {
    journal_->Add("capture " + std::to_string(display_.mIndex));
    image.mWidth = display_.mWidth;
    image.mHeight = display_.mHeight;
    image.mFormat = Image::kFormatBgrx;
    image.mData.assign(std::size_t{display_.mWidth} * display_.mHeight * 4, 0);
    return true;
  }
  DisplayInfo GetDisplayInfo() const override { return display_; }

 private:
  DisplayInfo display_;
  std::shared_ptr<Journal> journal_;
};

class FakeEncoder final : public VideoEncoder {
 public:
  explicit FakeEncoder(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  bool EncodeFrame(const Image& image, VideoPacket& packet) override {
    journal_->Add(image.mData.empty() ? "encode empty" : "encode");
    if (image.mData.empty()) return false;
    packet.assign(1, intra_.exchange(false) ? std::byte{0x65} : std::byte{0x41});
    return true;
  }
  void RequestKeyFrame() override { intra_ = true; }

 private:
  std::shared_ptr<Journal> journal_;
  std::atomic<bool> intra_{false};
};

DisplayInfo Display(std::uint32_t index, std::int32_t x) {
  DisplayInfo d;
  d.mIndex = index;
  d.mX = x;
  d.mWidth = 16;
  d.mHeight = 8;
  d.mScale = 1;
  return d;
}

class StreamControllerTest : public testing::SessionFixture {
 protected:
  StreamControllerTest() {
    Record<remotecontrol::events::GetDisplayManager>("get manager");
    Record<remotecontrol::events::GetScreenCapturer>("get capturer");
    recorder.Connect<Events::StreamEncoding::DisplayConfigurationChanged>(
        [this](const Events::StreamEncoding::DisplayConfigurationChanged& e) {
          seen.push_back("config " + std::to_string(e.display_count) + " " + std::to_string(e.display_index));
        });
    recorder.Connect<Events::StreamEncoding::StreamUpdated>([this](const Events::StreamEncoding::StreamUpdated& e) {
      seen.push_back("stream " + std::to_string(e.display.mIndex));
    });
    recorder.Connect<Events::StreamEncoding::PacketEncoded>([this](const Events::StreamEncoding::PacketEncoded& e) {
      ++packets;
      if (!e.packet.empty() && e.packet[0] == std::byte{0x65}) ++intra_packets;
      if (IndexOf("packet") < 0) seen.push_back("packet");
    });
    // The broker: answers capturer requests later, as the real one does.
    recorder.Connect<remotecontrol::events::GetScreenCapturer>(
        [this](const remotecontrol::events::GetScreenCapturer& e) {
          if (!answer_capturers) return;
          EventQueuer(queue, events)
              .Emit<remotecontrol::events::ReturnScreenCapturer>(
                  std::shared_ptr<remotecontrol::ScreenCapturer>(std::make_shared<FakeCapturer>(e.display, journal)));
        });
  }
  ~StreamControllerTest() override {
    controller.reset();
    Pump();
  }

  void Make(std::vector<DisplayInfo> displays, VideoEncoderFactory factory = {}) {
    StreamEnvironment environment;
    environment.clock = &clock;
    environment.encoder.retry_pause = std::chrono::milliseconds(20);
    environment.encoder.factory = factory ? factory : [this](const VideoEncoderCreateInfo&) {
      return std::unique_ptr<VideoEncoder>(std::make_unique<FakeEncoder>(journal));
    };
    controller = std::make_unique<StreamEncodingController>(context, environment);
    Pump();
    controller->OnGetDisplayManager(std::make_shared<ListedDisplays>(std::move(displays)));
  }

  // Frames are captured without pacing: the clock never advances by itself,
  // so each cycle sleeps until one frame time later on the manual clock.
  testing::ManualClock clock;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  bool answer_capturers = true;
  std::atomic<int> packets{0};
  int intra_packets = 0;
  std::unique_ptr<StreamEncodingController> controller;
};

TEST_F(StreamControllerTest, AnnouncesTheDisplaysAndStreamsOnlyAfterASelection) {
  Make({Display(0, 0), Display(1, 16)});
  EXPECT_EQ(seen, (std::vector<std::string>{"get manager", "config 2 0"}));
  Pump();
  EXPECT_TRUE(journal->Copy().empty());

  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{1});
  EXPECT_EQ(Count("get capturer"), 1u);
  ASSERT_TRUE(PumpUntil([&] { return packets > 0; }));
  // The stream's description reaches the operator before its first packet.
  ASSERT_GE(IndexOf("stream 1"), 0);
  EXPECT_LT(IndexOf("stream 1"), IndexOf("packet"));
  EXPECT_EQ(journal->Copy().front(), "capture 1");
}

TEST_F(StreamControllerTest, AnOutOfRangeSelectionKeepsTheStream) {
  Make({Display(0, 0), Display(1, 16)});
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  ASSERT_TRUE(PumpUntil([&] { return packets > 0; }));
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{2});
  EXPECT_EQ(Count("get capturer"), 1u);
  EXPECT_TRUE(log.Has(L"EVENT HANDLE EXCEPTION"));
  const int before = packets;
  EXPECT_TRUE(PumpUntil([&] { return packets > before; }));
}

TEST_F(StreamControllerTest, NoDisplaysMeansNoAnnouncementAndNoHandlers) {
  Make({});
  EXPECT_TRUE(log.Has(L"There is no displays, enumerated by display manager"));
  EXPECT_EQ(IndexOf("config 0 0"), -1);
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  EXPECT_EQ(Count("get capturer"), 0u);
  controller->OnGetDisplayManager(nullptr);
  controller->OnGetScreenCapturer(nullptr);
  EXPECT_TRUE(log.Has(L"Get empty display manager"));
  EXPECT_TRUE(log.Has(L"Get empty screen capturer"));
}

TEST_F(StreamControllerTest, TwoKeyFrameRequestsGiveOneIntraFrame) {
  Make({Display(0, 0)});
  events.Emit<Messages::Streaming::RtpKeyframeRequest>();  // before any stream: ignored
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  ASSERT_TRUE(PumpUntil([&] { return packets > 0; }));
  events.Emit<Messages::Streaming::RtpKeyframeRequest>();
  events.Emit<Messages::Streaming::RtpKeyframeRequest>();
  // Packets encoded before the requests may still wait in the queue, however
  // many: wait for the intra frame itself, then for frames after it.
  ASSERT_TRUE(PumpUntil([&] { return intra_packets > 0; }));
  const int after = packets;
  ASSERT_TRUE(PumpUntil([&] { return packets > after + 5; }));
  // Requests that meet no encode between them give one intra frame; the
  // encoder thread may encode a frame between the two, which then answers
  // each. Never more.
  EXPECT_LE(intra_packets, 2);
}

TEST_F(StreamControllerTest, DestructionStopsCaptureBeforeTheEncoderAndQueuesNothingAfter) {
  Make({Display(0, 0)});
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  ASSERT_TRUE(PumpUntil([&] { return packets > 2; }));
  controller.reset();
  const auto entries = journal->Copy();
  // The encoder's last cycle, woken by its stop, converts nothing: no empty
  // take reaches the encoder.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "encode empty"), 0);
  const std::size_t queued = queue.Size();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(queue.Size(), queued);
}

TEST_F(StreamControllerTest, TwoQuickSelectionsEndOnTheSecondDisplay) {
  Make({Display(0, 0), Display(1, 16)});
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{1});
  ASSERT_TRUE(PumpUntil([&] { return packets > 0 && journal->Has("capture 1"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Pump();
  const auto entries = journal->Copy();
  EXPECT_EQ(entries.back().rfind("encode", 0) == 0 || entries.back() == "capture 1", true) << entries.back();
  // Once the second stream runs, only display 1 is captured.
  journal->Clear();
  ASSERT_TRUE(PumpUntil([&] { return !journal->Copy().empty(); }));
  for (const auto& e : journal->Copy()) EXPECT_NE(e, "capture 0");
}

TEST_F(StreamControllerTest, AMissingEncoderIsRetriedWithAPauseAndLoggedOnce) {
  std::atomic<int> attempts{0};
  Make({Display(0, 0)}, [&](const VideoEncoderCreateInfo&) {
    ++attempts;
    return std::unique_ptr<VideoEncoder>();
  });
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{0});
  Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const int made = attempts;
  // A pause of 20 ms between attempts: a handful, not thousands.
  EXPECT_GE(made, 2);
  EXPECT_LE(made, 12);
  EXPECT_EQ(log.Count(L"Could not instantiate video encoder"), 1);
  // A stop cuts the pause short.
  const auto start = std::chrono::steady_clock::now();
  controller.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// The session's products over the platform layer's in-memory desktop: two
// 32 x 16 displays side by side.
class MemoryDesktopInitiator final : public remotecontrol::InitiatorDefault {
 public:
  explicit MemoryDesktopInitiator(AppContext& context) : InitiatorDefault(context) {}
  void ProvideDisplayManager() override {
    AnswerDisplayManager(std::make_shared<remotecontrol::DisplayManagerCocoa>(
        std::make_unique<os::DisplaysMemory>(std::vector<os::DisplayDescription>{
            {"left", {0, 0, 32, 16}, 32, 16, true, false},
            {"right", {32, 0, 32, 16}, 32, 16, false, false},
        })));
  }
  void ProvideScreenCapturer(const DisplayInfo& display) override {
    AnswerScreenCapturer(std::make_shared<remotecontrol::ScreenCapturerCocoa>(
        display, std::make_unique<os::ScreenCapturerMemory>(framebuffer_)));
  }
  void ProvideEmulationInput() override {}

 private:
  std::shared_ptr<os::MemoryFramebuffer> framebuffer_ = std::make_shared<os::MemoryFramebuffer>(os::Rect{0, 0, 64, 16});
};

// The operator may select a display as soon as the session connects: the
// message then reaches the logic thread while the display manager is still
// being asked for. The selection must be kept until the displays are known.
TEST_F(StreamControllerTest, ASelectionBeforeTheDisplaysAreKnownIsKept) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> selections;  // queued before the display manager's answer
    int streamed;                           // display streamed, or -1 for none
  };
  const Case cases[] = {
      {"one selection", {1}, 1},
      {"the first display", {0}, 0},
      {"two selections: the last counts", {0, 1}, 1},
      {"out of range", {2}, -1},
  };
  answer_capturers = false;  // the memory desktop answers
  for (const auto& c : cases) {
    testing::LogCapture case_log;
    seen.clear();
    packets = 0;
    StreamEnvironment environment;
    environment.clock = &clock;
    environment.encoder.factory = [this](const VideoEncoderCreateInfo&) {
      return std::unique_ptr<VideoEncoder>(std::make_unique<FakeEncoder>(journal));
    };
    // Made as the remote-control controller makes them: the stream controller
    // first, then the broker that answers its queued request.
    controller = std::make_unique<StreamEncodingController>(context, environment);
    auto broker = std::make_unique<remotecontrol::RemoteControl>(context,
                                                                 std::make_unique<MemoryDesktopInitiator>(context));
    for (std::uint32_t index : c.selections) {
      EventQueuer(queue, events).Emit<Messages::Streaming::SelectActiveDisplay>(
          Messages::Streaming::SelectActiveDisplay{index});
    }
    if (c.streamed >= 0) {
      ASSERT_TRUE(PumpUntil([&] { return packets > 0; }, 5)) << c.name;
      std::vector<std::string> streams;
      std::copy_if(seen.begin(), seen.end(), std::back_inserter(streams),
                   [](const std::string& e) { return e.rfind("stream ", 0) == 0; });
      EXPECT_EQ(streams, std::vector<std::string>{"stream " + std::to_string(c.streamed)}) << c.name;
      // The displays are announced before the stream starts.
      EXPECT_LT(IndexOf("config 2 0"), IndexOf("get capturer")) << c.name;
      EXPECT_LT(IndexOf(streams.front()), IndexOf("packet")) << c.name;
      EXPECT_EQ(Count("get capturer"), 1u) << c.name;
    } else {
      Pump();
      EXPECT_GE(IndexOf("config 2 0"), 0) << c.name;
      EXPECT_EQ(Count("get capturer"), 0u) << c.name;
      EXPECT_TRUE(case_log.Has(L"Selected display 2 is out of range")) << c.name;
    }
    controller.reset();
    broker.reset();
    Pump();
  }
}

TEST(EncoderSettings, ThreadsAndBitrateFollowThePictureSize) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    unsigned cores;
    std::int32_t threads;
    std::uint64_t bitrate;
  };
  const Case cases[] = {
      {"full HD, 12 cores", 1920, 1080, 12, 8, 4147200},
      {"1280x1024, 6 cores", 1280, 1024, 6, 3, 2621440},
      {"1280x960, 8 cores", 1280, 960, 8, 2, 2457600},
      {"640x480, 64 cores", 640, 480, 64, 1, 614400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultEncoderThreads(c.width * c.height, c.cores), c.threads) << c.name;
    EXPECT_EQ(DefaultBitrate(c.width * c.height), c.bitrate) << c.name;
  }
}

class EncoderPolicySettingsTest : public testing::SessionFixture {};

TEST_F(EncoderPolicySettingsTest, OptionsWinAndNonPositiveValuesFallBack) {
  CapturedFrameSlot slot;
  DisplayInfo display = Display(0, 0);
  display.mWidth = 1920;
  display.mHeight = 1080;
  EncoderEnvironment environment;
  environment.hardware_threads = 12;
  {
    EncoderThreadPolicy policy(context, slot, display, environment);
    const auto s = policy.Settings();
    EXPECT_EQ(s.mThreadCount, 8);
    EXPECT_EQ(s.mBitrate, 4147200u);
    EXPECT_EQ(s.mFps, 25);
    EXPECT_EQ(s.mIntraPeriod, 250);
  }
  options.bitrate = 1000000;
  options.threads = 0;
  options.fps = -1;
  {
    EncoderThreadPolicy policy(context, slot, display, environment);
    const auto s = policy.Settings();
    EXPECT_EQ(s.mBitrate, 1000000u);
    EXPECT_EQ(s.mThreadCount, 8);
    EXPECT_EQ(s.mFps, 25);
  }
  options.threads = 4;
  options.fps = 30;
  EncoderThreadPolicy policy(context, slot, display, environment);
  EXPECT_EQ(policy.Settings().mThreadCount, 4);
  EXPECT_EQ(policy.Settings().mFps, 30);
}

// The encoder thread hands each frame back to the slot after encoding it, so
// the capture thread reuses its buffer.
TEST_F(EncoderPolicySettingsTest, AnEncodedFrameGoesBackToTheSlot) {
  CapturedFrameSlot slot;
  EncoderEnvironment environment;
  environment.factory = [](const VideoEncoderCreateInfo&) {
    return std::unique_ptr<VideoEncoder>(std::make_unique<FakeEncoder>(std::make_shared<Journal>()));
  };
  EncoderThreadPolicy policy(context, slot, Display(0, 0), environment);
  ASSERT_TRUE(policy.ThreadOnBeforeMain());
  Image image;
  image.mData.assign(64, 3);
  const std::uint8_t* buffer = image.mData.data();
  slot.Publish(std::move(image));
  EXPECT_FALSE(policy.ThreadMain());
  EXPECT_EQ(slot.TakeSpare().mData.data(), buffer);
}

// A stop request sets the stop flag and wakes the encoder thread out of its
// wait for a frame. An encoder thread already waiting when the stop came gets
// the wake (an empty take, or a frame captured just before the stop) after
// its own check of the flag; what it takes then belongs to a stream that has
// stopped and is neither converted nor encoded. The real encoder logged
// "Could not convert image format" as an error for the empty take on every
// orderly stop. The wake alone stands for the stop that came while waiting.
TEST_F(EncoderPolicySettingsTest, NothingIsEncodedAfterTheStreamStopped) {
  const struct {
    const char* name;
    bool frame_waiting;
    bool stop_flag;  // false: the wake arrives after the thread checked the flag
    bool real_encoder;
  } cases[] = {
      {"stop's wake, empty slot, stand-in encoder", false, false, false},
      {"stop's wake, empty slot, OpenH264", false, false, true},
      {"stopped, frame waiting, stand-in encoder", true, true, false},
      {"stopped, frame waiting, OpenH264", true, true, true},
      {"stopped, empty slot, OpenH264", false, true, true},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    auto journal = std::make_shared<Journal>();
    CapturedFrameSlot slot;
    EncoderEnvironment environment;
    if (!c.real_encoder) {
      environment.factory = [journal](const VideoEncoderCreateInfo&) {
        return std::unique_ptr<VideoEncoder>(std::make_unique<FakeEncoder>(journal));
      };
    }
    EncoderThreadPolicy policy(context, slot, Display(0, 0), environment);
    ASSERT_TRUE(policy.ThreadOnBeforeMain()) << c.name;
    if (c.frame_waiting) {
      Image image;
      image.mWidth = 16;
      image.mHeight = 8;
      image.mFormat = Image::kFormatBgrx;
      image.mData.assign(16 * 8 * 4, 7);
      slot.Publish(std::move(image));
    }
    if (c.stop_flag) {
      policy.ThreadStopRequest(0);
    } else {
      slot.WakeTaker();
    }
    EXPECT_FALSE(policy.ThreadMain()) << c.name;
    EXPECT_TRUE(journal->Copy().empty()) << c.name << ": " << journal->Copy().front();
    EXPECT_EQ(log.Count(L"Could not convert image format"), 0) << c.name << "\n" << log.Dump();
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
