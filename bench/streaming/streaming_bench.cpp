// Per-frame cost of the screen stream (capture + BGRX to I420 + H.264) on
// 1920x1080 desktop-like frames: a light desktop with windows and lines of
// text, a terminal window whose output scrolls up by one line of text every
// frame, and a window with a changing picture that moves 8 pixels a frame.
// Counters: p50 and p99 in milliseconds, and the bit rate reached over the
// target at 25 frames a second.
//
// BM_Stream: ScreenCapturerCocoa over a zero-copy capturer (as the shared-
// memory capture hands out its segment) and VideoEncoderOpenH264, with 1 and
// 4 encoder threads, buffers handed round through the frame slot as the two
// stream threads do. The encoder's clock advances one frame period per frame,
// as it does when the capture thread paces the stream; BM_StreamUnpaced
// stamps frames with the real time instead, which here is a few milliseconds
// apart, to show what the rate control makes of that; BM_StreamFresh captures
// into a fresh image every frame (an 8 MB allocation, cleared) instead of the
// buffer handed back. BM_BareOpenH264:
// libyuv's ARGBToI420 and OpenH264 called directly with the same settings.
// BM_FfmpegX264: FFmpeg's libx264, ultrafast and zerolatency, same frames
// and bit rate.
//
// STREAM_BENCH_FRAMES sets the frames per run (default 150; use 1500 or more
// for a steady p99).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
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

namespace {

using vuri::farhand::Image;
using vuri::farhand::VideoPacket;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr std::uint64_t kBitrate = 4147200;
int frames_per_run = 150;
bool fresh_images = false;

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

// Times each frame and reports the percentiles and the bit rate reached.
class FrameTimer {
 public:
  void Add(std::chrono::steady_clock::duration d, std::size_t bytes) {
    times_.push_back(std::chrono::duration<double, std::milli>(d).count());
    bytes_ += bytes;
  }
  void Report(benchmark::State& state) {
    std::sort(times_.begin(), times_.end());
    if (times_.empty()) return;
    state.counters["p50_ms"] = times_[times_.size() / 2];
    state.counters["p99_ms"] = times_[std::min(times_.size() - 1, times_.size() * 99 / 100)];
    const double seconds = double(times_.size()) / kFps;
    state.counters["bitrate_vs_target"] = double(bytes_) * 8 / seconds / double(kBitrate);
  }

 private:
  std::vector<double> times_;
  std::size_t bytes_ = 0;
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

void RunStream(benchmark::State& state, bool paced) {
  Desktop desktop;
  vuri::farhand::DisplayInfo display;
  display.mWidth = kWidth;
  display.mHeight = kHeight;
  vuri::farhand::remotecontrol::ScreenCapturerCocoa capturer(display, std::make_unique<InPlaceCapturer>(desktop));
  vuri::farhand::VideoEncoderCreateInfo info;
  info.mWidth = kWidth;
  info.mHeight = kHeight;
  info.mFps = kFps;
  info.mBitrate = kBitrate;
  info.mThreadCount = static_cast<int>(state.range(0));
  PacedClock clock;
  auto encoder = paced ? vuri::farhand::VideoEncoderOpenH264::Create(info, clock)
                       : vuri::farhand::VideoEncoderOpenH264::Create(info);
  vuri::farhand::CapturedFrameSlot slot;
  FrameTimer timer;
  int n = 0;
  for (auto _ : state) {
    desktop.Frame(n++);
    clock.Tick();
    const auto start = std::chrono::steady_clock::now();
    // Capture thread: into the spare buffer, then published.
    Image image = fresh_images ? Image() : slot.TakeSpare();
    capturer.AcquireNextFrame(image);
    slot.Publish(std::move(image));
    // Encoder thread: take, encode, hand the buffer back.
    Image taken = slot.Take();
    VideoPacket packet;
    encoder->EncodeFrame(taken, packet);
    slot.Recycle(std::move(taken));
    timer.Add(std::chrono::steady_clock::now() - start, packet.size());
    benchmark::DoNotOptimize(packet.data());
  }
  timer.Report(state);
}

void BM_Stream(benchmark::State& state) { RunStream(state, true); }
void BM_StreamUnpaced(benchmark::State& state) { RunStream(state, false); }
void BM_StreamFresh(benchmark::State& state) {
  fresh_images = true;
  RunStream(state, true);
  fresh_images = false;
}

void BM_BareOpenH264(benchmark::State& state) {
  Desktop desktop;
  const int threads = static_cast<int>(state.range(0));
  ISVCEncoder* encoder = nullptr;
  WelsCreateSVCEncoder(&encoder);
  SEncParamExt param;
  encoder->GetDefaultParams(&param);
  param.iUsageType = CAMERA_VIDEO_REAL_TIME;
  param.iPicWidth = kWidth;
  param.iPicHeight = kHeight;
  param.fMaxFrameRate = kFps;
  param.iRCMode = RC_BITRATE_MODE;
  param.iTargetBitrate = param.iMaxBitrate = kBitrate;
  param.iTemporalLayerNum = param.iSpatialLayerNum = 1;
  param.uiIntraPeriod = 250;
  param.bEnableFrameSkip = true;
  param.iLoopFilterDisableIdc = 0;
  param.bEnableDenoise = false;
  param.iMultipleThreadIdc = threads;
  param.sSpatialLayers[0].iVideoWidth = kWidth;
  param.sSpatialLayers[0].iVideoHeight = kHeight;
  param.sSpatialLayers[0].fFrameRate = kFps;
  param.sSpatialLayers[0].iSpatialBitrate = param.sSpatialLayers[0].iMaxSpatialBitrate = kBitrate;
  param.sSpatialLayers[0].sSliceArgument.uiSliceMode = threads > 1 ? SM_FIXEDSLCNUM_SLICE : SM_SINGLE_SLICE;
  param.sSpatialLayers[0].sSliceArgument.uiSliceNum = threads;
  int quiet = WELS_LOG_QUIET;
  encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
  encoder->InitializeExt(&param);
  std::vector<std::uint8_t> i420(kWidth * kHeight * 3 / 2);
  FrameTimer timer;
  int n = 0;
  for (auto _ : state) {
    desktop.Frame(n);
    const auto start = std::chrono::steady_clock::now();
    std::uint8_t* y = i420.data();
    std::uint8_t* u = y + kWidth * kHeight;
    std::uint8_t* v = u + kWidth * kHeight / 4;
    libyuv::ARGBToI420(desktop.pixels().data(), kWidth * 4, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth,
                       kHeight);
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
    timer.Add(std::chrono::steady_clock::now() - start, bytes);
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
  FrameTimer timer;
  int n = 0;
  for (auto _ : state) {
    desktop.Frame(n);
    const auto start = std::chrono::steady_clock::now();
    av_frame_make_writable(frame);
    libyuv::ARGBToI420(desktop.pixels().data(), kWidth * 4, frame->data[0], frame->linesize[0], frame->data[1],
                       frame->linesize[1], frame->data[2], frame->linesize[2], kWidth, kHeight);
    frame->pts = n++;
    std::size_t bytes = 0;
    if (avcodec_send_frame(context, frame) == 0) {
      while (avcodec_receive_packet(context, packet) == 0) {
        bytes += packet->size;
        av_packet_unref(packet);
      }
    }
    timer.Add(std::chrono::steady_clock::now() - start, bytes);
  }
  timer.Report(state);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* frames = std::getenv("STREAM_BENCH_FRAMES")) frames_per_run = std::max(10, std::atoi(frames));
  for (auto* b : {benchmark::RegisterBenchmark("BM_Stream", BM_Stream),
                  benchmark::RegisterBenchmark("BM_BareOpenH264", BM_BareOpenH264),
                  benchmark::RegisterBenchmark("BM_FfmpegX264", BM_FfmpegX264)}) {
    b->Arg(1)->Arg(4)->Iterations(frames_per_run)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_StreamFresh", BM_StreamFresh)
      ->Arg(1)
      ->Iterations(frames_per_run)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StreamUnpaced", BM_StreamUnpaced)
      ->Arg(1)
      ->Iterations(frames_per_run)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
