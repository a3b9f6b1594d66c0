// Per-frame cost of the screen stream (capture + BGRX to I420 + H.264) on
// 1920x1080 desktop-like frames: a light desktop with windows and lines of
// text, a terminal window whose output scrolls up by one line of text every
// frame, and a window with a changing picture that moves 8 pixels a frame.
// Counters: p50, p99 and the largest time of a frame in milliseconds; with
// one encoder thread also p50 and p99 of the thread's CPU time, which a busy
// machine disturbs less; and the bit rate reached over the target at 25
// frames a second.
//
// BM_Stream: ScreenCapturerCocoa over a zero-copy capturer (as the shared-
// memory capture hands out its segment) and VideoEncoderOpenH264, with 1 and
// 4 encoder threads, buffers handed round through the frame slot as the two
// stream threads do. The encoder's clock advances one frame period per frame,
// as it does when the capture thread paces the stream; BM_StreamUnpaced
// stamps frames with the real time instead, which here is a few milliseconds
// apart, to show what the rate control makes of that; BM_StreamFresh captures
// into a fresh image every frame (an 8 MB allocation, cleared) instead of the
// buffer handed back. BM_BareOpenH264: libyuv's ARGBToI420 and OpenH264
// called directly with the encoder's settings (FillOpenH264Parameters).
// BM_FfmpegX264: FFmpeg's libx264, ultrafast and zerolatency, same frames
// and bit rate.
//
// BM_StreamX11: the desktop drawn on a private Xvfb before each frame and
// captured from it through the shared-memory capture, as the client does;
// the difference to BM_Stream is the X server's copy into the segment and
// the round trip, which no zero-copy stand-in shows.
//
// BM_StreamSpaced and BM_BareOpenH264Spaced start each frame one frame
// period after the one before, as the client's capture thread does, instead
// of at once: that is what a user gets, and it costs more per frame than a
// run of frames back to back (caches and clock speed after a pause).
//
// STREAM_BENCH_FRAMES sets the frames per run (default 150; use 1500 or more
// for a steady p99). STREAM_BENCH_DUMP names a file that gets one line per
// frame: run, frame, milliseconds, CPU milliseconds, milliseconds to the end
// of the conversion (anchors only), bytes, and 1 for a key frame.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <libyuv/convert.h>
#include <wels/codec_api.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "libs/fh-lib/implementation/remotecontrol/captured_frame_slot.h"
#include "libs/fh-lib/implementation/remotecontrol/screen_capturer.h"
#include "libs/fh-lib/implementation/remotecontrol/video_encoder_openh264.h"
#include "libs/os-layer/screen_capturer.h"
#include "libs/os-layer/testing/xvfb_server.h"
// Xlib's macros last: they clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "libs/os-layer/x11_connection.h"

namespace {

using vuri::farhand::Image;
using vuri::farhand::VideoPacket;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr std::uint64_t kBitrate = 4147200;
int frames_per_run = 150;

// The terminal: its place and a tall strip of text lines that scrolls
// through it, one line a frame.
constexpr int kTermX = 980, kTermY = 420, kTermW = 900, kTermH = 560, kLine = 18;
constexpr int kStripLines = 400;
// The moving window with its changing picture.
constexpr int kMoverY = 560, kMoverW = 480, kMoverH = 320;

// The desktop: the base picture and the current one.
class Desktop {
 public:
  Desktop() : base_(std::size_t{kWidth} * kHeight * 4), now_(base_.size()) {
    std::mt19937 random(7);
    Fill(base_, kWidth, 0, 0, kWidth, kHeight, 0xd8d8d8);
    Fill(base_, kWidth, 0, kHeight - 40, kWidth, 40, 0x303848);  // panel
    const int windows[][4] = {{60, 60, 900, 640}, {700, 200, 1000, 700}, {1200, 80, 640, 420}};
    for (const auto& w : windows) {
      Fill(base_, kWidth, w[0], w[1], w[2], w[3], 0xffffff);
      Fill(base_, kWidth, w[0], w[1], w[2], 28, 0x4a6fa5);  // title bar
      for (int y = w[1] + 40; y + 12 < w[1] + w[3]; y += kLine) {
        Glyphs(base_, kWidth, w[0] + 10, y, w[2] - 20, 0x202020, random);
      }
    }
    Fill(base_, kWidth, kTermX, kTermY - 28, kTermW, 28, 0x4a6fa5);
    strip_.resize(std::size_t{kTermW} * kStripLines * kLine * 4);
    Fill(strip_, kTermW, 0, 0, kTermW, kStripLines * kLine, 0x101010);
    for (int line = 0; line < kStripLines; ++line) {
      // Lines of varying length, as a log or a listing has.
      const int length = 80 + static_cast<int>(random() % (kTermW - 100));
      Glyphs(strip_, kTermW, 8, line * kLine + 3, length, 0xc0c0c0, random);
    }
    now_ = base_;
  }

  // Draws frame `n`: the terminal scrolled by n lines, the mover at its place.
  void Frame(int n) {
    Restore(last_x_, kMoverY, kMoverW, kMoverH);
    for (int y = 0; y < kTermH; ++y) {
      const int row = (n * kLine + y) % (kStripLines * kLine);
      std::memcpy(&now_[(std::size_t(kTermY + y) * kWidth + kTermX) * 4], &strip_[std::size_t(row) * kTermW * 4],
                  std::size_t(kTermW) * 4);
    }
    last_x_ = (n * 8) % (kWidth - kMoverW);
    for (int y = 0; y < kMoverH; ++y) {
      for (int x = 0; x < kMoverW; ++x) {
        const std::uint32_t rgb =
            y < 24 ? 0xa54a4a : ((x * 255 / kMoverW) << 16) | (((y + 2 * n) % 256) << 8) | ((x + y - n) & 0xff);
        Pixel(now_, kWidth, last_x_ + x, kMoverY + y, rgb);
      }
    }
  }

  const std::vector<std::uint8_t>& pixels() const { return now_; }

 private:
  static void Glyphs(std::vector<std::uint8_t>& buffer, int stride, int x0, int y, int width, std::uint32_t rgb,
                     std::mt19937& random) {
    // 7x12 glyph cells with random strokes, spaces between words.
    for (int x = x0; x + 7 < x0 + width; x += 8) {
      if (random() % 7 == 0) continue;
      for (int gy = 0; gy < 12; ++gy) {
        for (int gx = 0; gx < 7; ++gx) {
          if (random() % 3 == 0) Pixel(buffer, stride, x + gx, y + gy, rgb);
        }
      }
    }
  }
  static void Fill(std::vector<std::uint8_t>& buffer, int stride, int x0, int y0, int w, int h, std::uint32_t rgb) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) Pixel(buffer, stride, x, y, rgb);
    }
  }
  static void Pixel(std::vector<std::uint8_t>& buffer, int stride, int x, int y, std::uint32_t rgb) {
    const std::size_t at = (std::size_t(y) * stride + x) * 4;
    if (x < 0 || y < 0 || x >= stride || at + 4 > buffer.size()) return;
    std::uint8_t* p = &buffer[at];
    p[0] = rgb & 0xff;
    p[1] = (rgb >> 8) & 0xff;
    p[2] = (rgb >> 16) & 0xff;
    p[3] = 0;
  }
  void Restore(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
      std::memcpy(&now_[(std::size_t(y) * kWidth + x0) * 4], &base_[(std::size_t(y) * kWidth + x0) * 4],
                  std::size_t(w) * 4);
    }
  }

  std::vector<std::uint8_t> base_;
  std::vector<std::uint8_t> now_;
  std::vector<std::uint8_t> strip_;
  int last_x_ = 0;
};

// Hands out the desktop's pixels in place, as the shared-memory capture does.
class InPlaceCapturer final : public vuri::os::ScreenCapturer {
 public:
  explicit InPlaceCapturer(const Desktop& desktop) : desktop_(desktop) {}
  bool Capture(const vuri::os::Rect&, vuri::os::CapturedImage& image) override {
    image.data = desktop_.pixels().data();
    image.size = desktop_.pixels().size();
    image.width = kWidth;
    image.height = kHeight;
    image.bytes_per_row = kWidth * 4;
    image.bits_per_pixel = 32;
    return true;
  }

 private:
  const Desktop& desktop_;
};

// True when the Annex-B bytes hold an IDR slice (NAL type 5).
bool HasIdr(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 3 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1f) == 5) return true;
  }
  return false;
}

// Stands for the bytes of a key frame where the anchor reports the type itself.
const std::uint8_t kIdrMark[] = {0, 0, 1, 0x65};

// Where STREAM_BENCH_DUMP points: one line a frame from every run.
std::FILE* dump_file = nullptr;

// The CPU time the calling thread has used.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

double Percentile(std::vector<double> values, int percent) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// Times each frame and reports the percentiles and the bit rate reached.
// Besides the elapsed time it takes the CPU time of the calling thread,
// which a busy machine disturbs less; with one encoder thread that thread
// does all the work of a frame.
class FrameTimer {
 public:
  FrameTimer(const char* name, const benchmark::State& state)
      : name_(name + ("/" + std::to_string(state.range(0)))), threads_(state.range(0)) {}

  void Start() {
    start_ = std::chrono::steady_clock::now();
    cpu_start_ = ThreadCpuTime();
  }
  // Ends the frame begun by Start. `data` holds the packet's bytes, or
  // kIdrMark for a key frame whose bytes the anchor does not gather;
  // `converted` is when the conversion ended, when known.
  void Stop(const std::uint8_t* data, std::size_t bytes, std::chrono::steady_clock::time_point converted = {}) {
    const auto cpu = ThreadCpuTime() - cpu_start_;
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start_).count();
    if (dump_file) {
      const bool idr = data == kIdrMark || (data && HasIdr(data, bytes));
      const double convert_ms =
          converted < start_ ? 0 : std::chrono::duration<double, std::milli>(converted - start_).count();
      std::fprintf(dump_file, "%s %zu %.3f %.3f %.3f %zu %d\n", name_.c_str(), times_.size(), ms,
                   std::chrono::duration<double, std::milli>(cpu).count(), convert_ms, bytes, idr ? 1 : 0);
    }
    times_.push_back(ms);
    cpu_times_.push_back(std::chrono::duration<double, std::milli>(cpu).count());
    bytes_ += bytes;
  }
  void Report(benchmark::State& state) {
    if (times_.empty()) return;
    state.counters["p50_ms"] = Percentile(times_, 50);
    state.counters["p99_ms"] = Percentile(times_, 99);
    state.counters["max_ms"] = Percentile(times_, 100);
    if (threads_ == 1) {
      state.counters["cpu_p50_ms"] = Percentile(cpu_times_, 50);
      state.counters["cpu_p99_ms"] = Percentile(cpu_times_, 99);
    }
    const double seconds = double(times_.size()) / kFps;
    state.counters["bitrate_vs_target"] = double(bytes_) * 8 / seconds / double(kBitrate);
  }

 private:
  std::string name_;
  std::int64_t threads_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::nanoseconds cpu_start_{};
  std::vector<double> times_;
  std::vector<double> cpu_times_;
  std::size_t bytes_ = 0;
};

// Spaces the frames of a run as the capture thread does: each one starts a
// frame period after the one before, so the work meets the caches and the
// processor's clock as they are after a pause. Without spacing, frames
// follow each other at once.
class FrameSpacing {
 public:
  explicit FrameSpacing(bool on) : on_(on) {}
  void Wait() {
    if (!on_) return;
    if (next_ != std::chrono::steady_clock::time_point{}) std::this_thread::sleep_until(next_);
    next_ = std::chrono::steady_clock::now() + std::chrono::microseconds(1000000 / kFps);
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point next_{};
};

// Puts the desktop's pixels on the root window of an X server (its left
// monitor, 1920x1080 at root x 0) and returns when the server has them.
class XDesktop {
 public:
  explicit XDesktop(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (display_) gc_ = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
  }
  ~XDesktop() {
    if (!display_) return;
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  void Show(const Desktop& desktop) {
    // The pixels are BGRX, which is a 24-bit TrueColor server's 32-bit
    // little-endian layout; Xlib only reads them here.
    XImage* image =
        XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24, ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<std::uint8_t*>(desktop.pixels().data())), kWidth, kHeight,
                     32, kWidth * 4);
    XPutImage(display_, DefaultRootWindow(display_), gc_, image, 0, 0, 0, 0, kWidth, kHeight);
    image->data = nullptr;  // not Xlib's to free
    XDestroyImage(image);
    XSync(display_, False);
  }

 private:
  Display* display_;
  GC gc_ = nullptr;
};

// The encoder's clock: one frame period further at every frame, as the
// capture thread's pacing makes it.
class PacedClock final : public vuri::farhand::SteadyClock {
 public:
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint) override {}
  void Tick() { now_ += std::chrono::microseconds(1000000 / kFps); }

 private:
  TimePoint now_{};
};

// How a run of our stream differs from BM_Stream.
struct StreamRun {
  bool paced_clock = true;  // false: the encoder reads the real time
  bool fresh_images = false;  // capture into a new image every frame
    bool spaced = false;  // FrameSpacing
  bool x11 = false;     // the desktop on a private Xvfb, captured from it
};

vuri::farhand::VideoEncoderCreateInfo Settings(const benchmark::State& state) {
  vuri::farhand::VideoEncoderCreateInfo info;
  info.mWidth = kWidth;
  info.mHeight = kHeight;
  info.mFps = kFps;
  info.mBitrate = kBitrate;
  info.mThreadCount = static_cast<int>(state.range(0));
  return info;
}

void RunStream(benchmark::State& state, const char* name, StreamRun run) {
  Desktop desktop;
  vuri::farhand::DisplayInfo display;
  display.mWidth = kWidth;
  display.mHeight = kHeight;
  std::unique_ptr<vuri::os::testing::XvfbServer> server;
  std::unique_ptr<XDesktop> x_desktop;
  std::unique_ptr<vuri::os::ScreenCapturer> source = std::make_unique<InPlaceCapturer>(desktop);
  if (run.x11) {
    vuri::os::x11::InitThreads();
    server = std::make_unique<vuri::os::testing::XvfbServer>();
    if (!server->Start()) {
      state.SkipWithError(("no Xvfb: " + server->error()).c_str());
      return;
    }
    x_desktop = std::make_unique<XDesktop>(server->name());
    if (!x_desktop->ok()) {
      state.SkipWithError("cannot draw on the X server");
      return;
    }
    // The server's 1920x1080 monitor left of the primary one.
    display.mX = -kWidth;
    source = vuri::os::CreateScreenCapturer(server->name());
  }
  vuri::farhand::remotecontrol::ScreenCapturerCocoa capturer(display, std::move(source));
  PacedClock clock;
  auto encoder = run.paced_clock ? vuri::farhand::VideoEncoderOpenH264::Create(Settings(state), clock)
                                 : vuri::farhand::VideoEncoderOpenH264::Create(Settings(state));
  vuri::farhand::CapturedFrameSlot slot;
  FrameTimer timer(name, state);
  FrameSpacing spacing(run.spaced);
  int n = 0;
  for (auto _ : state) {
    spacing.Wait();
    desktop.Frame(n++);
    if (x_desktop) x_desktop->Show(desktop);
    clock.Tick();
    timer.Start();
    // Capture thread: into the spare buffer, then published.
    Image image = run.fresh_images ? Image() : slot.TakeSpare();
    capturer.AcquireNextFrame(image);
    slot.Publish(std::move(image));
    // Encoder thread: take, encode, hand the buffer back.
    Image taken = slot.Take();
    VideoPacket packet;
    encoder->EncodeFrame(taken, packet);
    slot.Recycle(std::move(taken));
    timer.Stop(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
    benchmark::DoNotOptimize(packet.data());
  }
  timer.Report(state);
}

void RunBareOpenH264(benchmark::State& state, const char* name, bool spaced) {
  Desktop desktop;
  ISVCEncoder* encoder = nullptr;
  WelsCreateSVCEncoder(&encoder);
  SEncParamExt param;
  encoder->GetDefaultParams(&param);
  vuri::farhand::FillOpenH264Parameters(Settings(state), param);
  int quiet = WELS_LOG_QUIET;
  encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
  encoder->InitializeExt(&param);
  std::vector<std::uint8_t> i420(kWidth * kHeight * 3 / 2);
  FrameTimer timer(name, state);
  FrameSpacing spacing(spaced);
  int n = 0;
  for (auto _ : state) {
    spacing.Wait();
    desktop.Frame(n);
    timer.Start();
    std::uint8_t* y = i420.data();
    std::uint8_t* u = y + kWidth * kHeight;
    std::uint8_t* v = u + kWidth * kHeight / 4;
    libyuv::ARGBToI420(desktop.pixels().data(), kWidth * 4, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth,
                       kHeight);
    const auto converted = std::chrono::steady_clock::now();
    SSourcePicture picture{};
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = kWidth;
    picture.iPicHeight = kHeight;
    picture.iStride[0] = kWidth;
    picture.iStride[1] = picture.iStride[2] = kWidth / 2;
    picture.pData[0] = y;
    picture.pData[1] = u;
    picture.pData[2] = v;
    picture.uiTimeStamp = n++ * 1000 / kFps;
    SFrameBSInfo out{};
    encoder->EncodeFrame(&picture, &out);
    std::size_t bytes = 0;
    for (int l = 0; l < out.iLayerNum; ++l) {
      for (int k = 0; k < out.sLayerInfo[l].iNalCount; ++k) bytes += out.sLayerInfo[l].pNalLengthInByte[k];
    }
    timer.Stop(out.eFrameType == videoFrameTypeIDR ? kIdrMark : nullptr, bytes, converted);
  }
  timer.Report(state);
  encoder->Uninitialize();
  WelsDestroySVCEncoder(encoder);
}

void BM_FfmpegX264(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) {
    state.SkipWithError("FFmpeg has no libx264");
    return;
  }
  Desktop desktop;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = kWidth;
  context->height = kHeight;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = {1, kFps};
  context->framerate = {kFps, 1};
  context->bit_rate = kBitrate;
  context->gop_size = 250;
  context->max_b_frames = 0;
  context->thread_count = static_cast<int>(state.range(0));
  av_opt_set(context->priv_data, "preset", "ultrafast", 0);
  av_opt_set(context->priv_data, "tune", "zerolatency", 0);
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libx264 does not open");
    avcodec_free_context(&context);
    return;
  }
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kWidth;
  frame->height = kHeight;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  FrameTimer timer("BM_FfmpegX264", state);
  int n = 0;
  for (auto _ : state) {
    desktop.Frame(n);
    timer.Start();
    av_frame_make_writable(frame);
    libyuv::ARGBToI420(desktop.pixels().data(), kWidth * 4, frame->data[0], frame->linesize[0], frame->data[1],
                       frame->linesize[1], frame->data[2], frame->linesize[2], kWidth, kHeight);
    const auto converted = std::chrono::steady_clock::now();
    frame->pts = n++;
    std::size_t bytes = 0;
    bool key = false;
    if (avcodec_send_frame(context, frame) == 0) {
      while (avcodec_receive_packet(context, packet) == 0) {
        bytes += packet->size;
        key = key || (packet->flags & AV_PKT_FLAG_KEY);
        av_packet_unref(packet);
      }
    }
    timer.Stop(key ? kIdrMark : nullptr, bytes, converted);
  }
  timer.Report(state);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* frames = std::getenv("STREAM_BENCH_FRAMES")) frames_per_run = std::max(10, std::atoi(frames));
  if (const char* dump = std::getenv("STREAM_BENCH_DUMP")) dump_file = std::fopen(dump, "w");
  const auto frames = [](benchmark::internal::Benchmark* b) {
    return b->Iterations(frames_per_run)->Unit(benchmark::kMillisecond);
  };
  const auto both = [&](benchmark::internal::Benchmark* b) { frames(b->Arg(1)->Arg(4)); };
  both(benchmark::RegisterBenchmark("BM_Stream", [](benchmark::State& s) { RunStream(s, "BM_Stream", {}); }));
  both(benchmark::RegisterBenchmark("BM_BareOpenH264",
                                    [](benchmark::State& s) { RunBareOpenH264(s, "BM_BareOpenH264", false); }));
  both(benchmark::RegisterBenchmark("BM_FfmpegX264", BM_FfmpegX264));
  both(benchmark::RegisterBenchmark("BM_StreamSpaced", [](benchmark::State& s) {
    StreamRun run;
    run.spaced = true;
    RunStream(s, "BM_StreamSpaced", run);
  }));
  both(benchmark::RegisterBenchmark("BM_BareOpenH264Spaced",
                                    [](benchmark::State& s) { RunBareOpenH264(s, "BM_BareOpenH264Spaced", true); }));
  both(benchmark::RegisterBenchmark("BM_StreamX11", [](benchmark::State& s) {
    StreamRun run;
    run.x11 = true;
    RunStream(s, "BM_StreamX11", run);
  }));
  frames(benchmark::RegisterBenchmark("BM_StreamFresh", [](benchmark::State& s) {
           StreamRun run;
           run.fresh_images = true;
           RunStream(s, "BM_StreamFresh", run);
         })->Arg(1));
  frames(benchmark::RegisterBenchmark("BM_StreamUnpaced", [](benchmark::State& s) {
           StreamRun run;
           run.paced_clock = false;
           RunStream(s, "BM_StreamUnpaced", run);
         })->Arg(1));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (dump_file) std::fclose(dump_file);
  return 0;
}
