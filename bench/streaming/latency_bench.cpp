// Capture-to-decoded latency on loopback: the time from a change drawn on the
// X screen to the decoded frame that shows it.
//
// A private Xvfb server; the stream's own capture and encoder threads
// (CapturerThreadPolicy with its pacing, ScreenCapturerCocoa over the shared-
// memory capture, EncoderThreadPolicy with libyuv and OpenH264) raise each
// packet on a logic thread, which sends it raw on an unordered
// "desktop_over_dc" channel (one retransmission at most) of a loopback
// libs/rtc pair; the far side decodes it with FFmpeg's decoder. A drawer
// fills a square of the 1920x1080 display black or white, waits until the
// decoded picture shows the square in that colour and then pauses a random
// 0-40 ms, so that the changes fall anywhere in the capture period.
//
// Counters over the changes: p50 and p99 of the latency in milliseconds, and
// the floor: the medians of the measured capture, conversion + encode and
// decode times added up. The gap between the two is the wait for the next
// capture (half a frame period on average), the hand-overs and the channel.
// The argument is the frame rate ("fps"; the client's default is 25);
// frames_without_packet counts the frames the encoder gave nothing for.
//
// LATENCY_BENCH_CHANGES sets the number of changes (default 200).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/fh-lib/implementation/remotecontrol/capturer_thread_policy.h"
#include "libs/fh-lib/implementation/remotecontrol/encoder_thread_policy.h"
#include "libs/fh-lib/implementation/remotecontrol/video_encoder_openh264.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/quillet/quillet/co_context.h"
#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"
// Xlib's macros last: they clash with names above.
#include <X11/Xlib.h>
#include "libs/os-layer/x11_connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vuri::farhand;

constexpr int kWidth = 1920, kHeight = 1080;
// The square that changes, in the display's (and the picture's) coordinates.
constexpr int kSquareX = 900, kSquareY = 500, kSquareSize = 96;
int changes_per_run = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * p))];
}

// Durations measured on several threads.
class Samples {
 public:
  void Add(Clock::duration d) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(Ms(d));
  }
  double Median() {
    std::lock_guard<std::mutex> lock(mutex_);
    return Percentile(values_, 0.5);
  }

 private:
  std::mutex mutex_;
  std::vector<double> values_;
};

// The client's capturer, timed.
class TimedCapturer final : public remotecontrol::ScreenCapturer {
 public:
  TimedCapturer(std::unique_ptr<remotecontrol::ScreenCapturer> inner, Samples& samples)
      : inner_(std::move(inner)), samples_(samples) {}
  bool AcquireNextFrame(Image& image) override {
    const auto start = Clock::now();
    const bool ok = inner_->AcquireNextFrame(image);
    if (ok) samples_.Add(Clock::now() - start);
    return ok;
  }
  DisplayInfo GetDisplayInfo() const override { return inner_->GetDisplayInfo(); }

 private:
  std::unique_ptr<remotecontrol::ScreenCapturer> inner_;
  Samples& samples_;
};

// The client's encoder (conversion and encoding), timed.
class TimedEncoder final : public VideoEncoder {
 public:
  TimedEncoder(std::unique_ptr<VideoEncoder> inner, Samples& samples) : inner_(std::move(inner)), samples_(samples) {}
  bool EncodeFrame(const Image& image, VideoPacket& packet) override {
    const auto start = Clock::now();
    const bool ok = inner_->EncodeFrame(image, packet);
    if (ok) samples_.Add(Clock::now() - start);
    if (!ok) ++dropped;
    return ok;
  }
  void RequestKeyFrame() override { inner_->RequestKeyFrame(); }
  static inline std::atomic<int> dropped{0};  // frames that gave no packet

 private:
  std::unique_ptr<VideoEncoder> inner_;
  Samples& samples_;
};

// The operator's side: decodes each packet and reports the square's luma.
class Viewer {
 public:
  explicit Viewer(Samples& samples) : samples_(samples) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    context_ = avcodec_alloc_context3(codec);
    context_->thread_count = 1;  // frame threads would hold pictures back
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context_, codec, nullptr);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~Viewer() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

  // rtc's callback thread.
  void OnPacket(const rtc::binary& data) {
    const auto start = Clock::now();
    if (av_new_packet(packet_, static_cast<int>(data.size())) != 0) return;
    std::memcpy(packet_->data, data.data(), data.size());
    const int sent = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    if (sent != 0 || avcodec_receive_frame(context_, frame_) != 0) return;
    samples_.Add(Clock::now() - start);
    int luma = -1;
    if (frame_->width == kWidth && frame_->height == kHeight) {
      luma = frame_->data[0][(kSquareY + kSquareSize / 2) * frame_->linesize[0] + kSquareX + kSquareSize / 2];
    }
    av_frame_unref(frame_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      luma_ = luma;
      seen_at_ = Clock::now();
      ++frames_;
    }
    cv_.notify_all();
  }

  // Waits (bounded) for a decoded frame whose square is white (or black);
  // the time it was decoded.
  bool WaitFor(bool white, Clock::time_point& at, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok = cv_.wait_for(lock, limit, [&] { return white ? luma_ > 180 : (luma_ >= 0 && luma_ < 60); });
    at = seen_at_;
    return ok;
  }

 private:
  Samples& samples_;
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  int luma_ = -1;
  Clock::time_point seen_at_;
  long frames_ = 0;
};

// The two ends of "desktop_over_dc" in this process.
struct ChannelPair {
  rtc::testing::Signaling signaling;
  std::unique_ptr<rtc::PeerConnection> client, op;
  std::shared_ptr<rtc::DataChannel> sender, receiver;
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;

  explicit ChannelPair(Viewer& viewer) {
    client = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
    op = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
    signaling.Join(*client, *op);
    op->onDataChannel([this, &viewer](std::shared_ptr<rtc::DataChannel> channel) {
      channel->onMessage([&viewer](rtc::binary data) { viewer.OnPacket(data); }, [](std::string) {});
      std::lock_guard<std::mutex> lock(mutex);
      receiver = channel;
      cv.notify_all();
    });
    rtc::DataChannelInit init;
    init.reliability.type = rtc::Reliability::Type::Rexmit;
    init.reliability.unordered = true;
    init.reliability.maxRetransmits = 1;
    sender = client->createDataChannel("desktop_over_dc", init);
    sender->onOpen([this] {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      cv.notify_all();
    });
  }
  bool WaitOpen() {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [this] { return open && receiver; });
  }
  ~ChannelPair() {
    signaling.Detach();
    std::shared_ptr<rtc::DataChannel> r;
    {
      std::lock_guard<std::mutex> lock(mutex);
      r.swap(receiver);
    }
    r.reset();
    sender.reset();
    client.reset();
    op.reset();
  }
};

// Draws on the root window through a connection of its own.
class Drawer {
 public:
  explicit Drawer(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) return;
    gc_ = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
    // A desktop-like background: grey with a few windows.
    Fill(0, 0, kWidth, kHeight, 0xb0b0b0);
    Fill(60, 60, 800, 600, 0xffffff);
    Fill(60, 60, 800, 28, 0x4a6fa5);
    Fill(1000, 200, 700, 500, 0xf0f0f0);
    Fill(0, kHeight - 40, kWidth, 40, 0x303848);
    XSync(display_, False);
  }
  ~Drawer() {
    if (!display_) return;
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Fills the square; returns when the server has drawn it.
  Clock::time_point Square(bool white) {
    Fill(kSquareX, kSquareY, kSquareSize, kSquareSize, white ? 0xffffff : 0x000000);
    XSync(display_, False);
    return Clock::now();
  }

 private:
  void Fill(int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(display_, gc_, rgb);
    XFillRectangle(display_, DefaultRootWindow(display_), gc_, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
  }

  Display* display_;
  GC gc_ = nullptr;
};

void BM_CaptureToDecoded(benchmark::State& state) {
  vuri::os::x11::InitThreads();
  vuri::os::testing::XvfbServer server;
  if (!server.Start()) {
    state.SkipWithError(("no Xvfb: " + server.error()).c_str());
    return;
  }
  // The server's display left of the primary one: 1920x1080 at root x 0.
  DisplayInfo display;
  display.mX = -1920;
  display.mY = 0;
  display.mWidth = kWidth;
  display.mHeight = kHeight;
  display.mScale = 1;
  Drawer drawer(server.name());
  if (!drawer.ok()) {
    state.SkipWithError("cannot draw on the X server");
    return;
  }
  drawer.Square(false);

  Samples capture_times, encode_times, decode_times;
  Viewer viewer(decode_times);
  ChannelPair channels(viewer);
  if (!channels.WaitOpen()) {
    state.SkipWithError("the data channel did not open");
    return;
  }

  // The client's frame: events, the logic thread's queue and its options.
  EventSystem events;
  SafeQueue queue;
  vuri::farhand::testing::FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  options.fps = static_cast<std::int32_t>(state.range(0));
  CoContext co;
  AppContext context{events, queue, gui, info, options, co};
  EventSubscriptionList subscriptions(events);
  subscriptions.Connect<Events::StreamEncoding::PacketEncoded>([&](const Events::StreamEncoding::PacketEncoded& e) {
    const auto* bytes = e.packet.data();
    channels.sender->send(rtc::binary(bytes, bytes + e.packet.size()));
  });
  std::atomic<bool> stop{false};
  std::thread logic([&] {
    std::vector<std::function<void()>> batch;
    while (!stop) {
      queue.WaitWhileIdle([&] { return stop.load(); });
      queue.TakeAll(batch);
      for (auto& closure : batch) closure();
      batch.clear();
    }
  });

  TimedCapturer capturer(std::make_unique<remotecontrol::ScreenCapturerCocoa>(
                             display, vuri::os::CreateScreenCapturer(server.name())),
                         capture_times);
  CapturedFrameSlot slot;
  EncoderEnvironment environment;
  environment.factory = [&](const VideoEncoderCreateInfo& settings) -> std::unique_ptr<VideoEncoder> {
    auto encoder = VideoEncoderOpenH264::Create(settings);
    if (!encoder) return nullptr;
    return std::make_unique<TimedEncoder>(std::move(encoder), encode_times);
  };
  {
    threading::ControlledThread capture_thread(L"CapturerThread",
                                               std::make_shared<CapturerThreadPolicy>(context, slot, &capturer));
    threading::ControlledThread encoder_thread(
        L"EncoderThread", std::make_shared<EncoderThreadPolicy>(context, slot, display, environment));
    capture_thread.Start();
    encoder_thread.Start();

    std::vector<double> latencies;
    std::mt19937 random(11);
    bool white = false;
    Clock::time_point seen;
    if (!viewer.WaitFor(false, seen, std::chrono::seconds(10))) {
      state.SkipWithError("no decoded frame");
    } else {
      // A session in progress: the rate control has paid off the first key
      // frame (it skips a frame or two after it).
      std::this_thread::sleep_for(std::chrono::seconds(1));
      for (auto _ : state) {
        white = !white;
        const auto drawn = drawer.Square(white);
        if (!viewer.WaitFor(white, seen, std::chrono::seconds(2))) {
          state.SkipWithError("a change did not show within 2 s");
          break;
        }
        const double ms = Ms(seen - drawn);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
      }
    }
    capture_thread.Stop();
    encoder_thread.Stop();
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["capture_ms"] = capture_times.Median();
    state.counters["encode_ms"] = encode_times.Median();
    state.counters["decode_ms"] = decode_times.Median();
    state.counters["frames_without_packet"] = TimedEncoder::dropped.exchange(0);
    state.counters["floor_ms"] = capture_times.Median() + encode_times.Median() + decode_times.Median();
  }
  queue.WakeAll([&] { stop = true; });
  logic.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* changes = std::getenv("LATENCY_BENCH_CHANGES")) changes_per_run = std::max(10, std::atoi(changes));
  benchmark::RegisterBenchmark("BM_CaptureToDecoded", BM_CaptureToDecoded)
      ->Arg(25)
      ->Arg(60)
      ->Iterations(changes_per_run)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
