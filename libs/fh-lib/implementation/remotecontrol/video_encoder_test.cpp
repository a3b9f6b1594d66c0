// The OpenH264 encoder against FFmpeg's H.264 decoder: a synthetic stream
// decodes at the right size, and a key-frame request gives exactly one IDR.
// A busy stream holds the bit rate it was given.

#include <random>
#include <set>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "libs/fh-lib/implementation/remotecontrol/video_encoder_openh264.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"

namespace vuri {
namespace farhand {
namespace {

// NAL unit types of an Annex-B packet, in order.
std::vector<int> NalTypes(const VideoPacket& packet) {
  std::vector<int> types;
  for (std::size_t i = 0; i + 3 < packet.size(); ++i) {
    if (packet[i] == std::byte{0} && packet[i + 1] == std::byte{0} && packet[i + 2] == std::byte{1}) {
      types.push_back(static_cast<int>(packet[i + 3]) & 0x1f);
      i += 2;
    }
  }
  return types;
}

bool Has(const std::vector<int>& types, int type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A desktop-like picture: a light background, a dark moving window and text-
// like stripes.
Image Frame(std::uint32_t width, std::uint32_t height, int n) {
  Image image;
  image.mWidth = width;
  image.mHeight = height;
  image.mFormat = Image::kFormatBgrx;
  image.mData.assign(std::size_t{width} * height * 4, 0xe0);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &image.mData[(std::size_t{y} * width + x) * 4];
      const bool window = x >= std::uint32_t(n * 3) % width && x < std::uint32_t(n * 3) % width + 80 && y >= 40 &&
                          y < 140;
      const bool text = (y / 4) % 3 == 0 && (x / 3) % 4 != 0 && y > 160;
      if (window) p[0] = 0x80, p[1] = 0x30, p[2] = 0x20;
      if (text) p[0] = p[1] = p[2] = 0x10;
    }
  }
  return image;
}

class Decoder {
 public:
  Decoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    context_ = avcodec_alloc_context3(codec);
    avcodec_open2(context_, codec, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }
  ~Decoder() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
  }
  // Decodes one packet (null: flush); returns false on a decoding error.
  bool Send(const VideoPacket* packet) {
    int rc;
    if (packet) {
      av_new_packet(packet_, static_cast<int>(packet->size()));
      std::memcpy(packet_->data, packet->data(), packet->size());
      rc = avcodec_send_packet(context_, packet_);
      av_packet_unref(packet_);
    } else {
      rc = avcodec_send_packet(context_, nullptr);
    }
    if (rc < 0) return false;
    while (avcodec_receive_frame(context_, frame_) == 0) {
      ++frames;
      sizes.insert({frame_->width, frame_->height});
      av_frame_unref(frame_);
    }
    return true;
  }
  int frames = 0;
  std::set<std::pair<int, int>> sizes;

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

TEST(VideoEncoderOpenH264, AStreamOfHundredFramesDecodesAtItsSize) {
  for (int threads : {1, 4}) {
    VideoEncoderCreateInfo info;
    info.mWidth = 640;
    info.mHeight = 360;
    info.mBitrate = 2 * 640 * 360;
    info.mThreadCount = threads;
    auto encoder = VideoEncoderOpenH264::Create(info);
    ASSERT_TRUE(encoder) << threads;
    Decoder decoder;
    int packets = 0;
    std::vector<std::vector<int>> types;
    for (int n = 0; n < 100; ++n) {
      if (n == 50) {
        encoder->RequestKeyFrame();
        encoder->RequestKeyFrame();  // collapses into one
      }
      VideoPacket packet;
      if (!encoder->EncodeFrame(Frame(640, 360, n), packet)) continue;
      ++packets;
      types.push_back(NalTypes(packet));
      ASSERT_TRUE(decoder.Send(&packet)) << "packet " << packets;
    }
    decoder.Send(nullptr);
    EXPECT_GE(packets, 90) << threads;
    EXPECT_EQ(decoder.frames, packets) << threads;
    EXPECT_EQ(decoder.sizes, (std::set<std::pair<int, int>>{{640, 360}})) << threads;
    // The first packet opens with the parameter sets and an IDR picture.
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0].front(), 7);
    EXPECT_TRUE(Has(types[0], 8) && Has(types[0], 5));
    // Exactly one more IDR: the one asked for, and not the packet after it.
    int idr_packets = 0;
    std::size_t asked = 0;
    for (std::size_t i = 1; i < types.size(); ++i) {
      if (Has(types[i], 5)) ++idr_packets, asked = i;
    }
    EXPECT_EQ(idr_packets, 1) << threads;
    ASSERT_LT(asked + 1, types.size());
    EXPECT_TRUE(Has(types[asked], 7));
    EXPECT_FALSE(Has(types[asked + 1], 5));
  }
}

// Ten seconds of a picture that changes everywhere it can (a moving window
// and a block of noise drawn anew every frame), paced at 25 frames a second:
// the packets add up to the target bit rate within 15 %, with the rate
// control skipping frames rather than overshooting, and the whole stream
// still decodes.
TEST(VideoEncoderOpenH264, ABusyStreamHoldsItsBitRate) {
  struct Case {
    std::uint32_t width, height;
    std::uint64_t bitrate;
    int threads;
  };
  const Case cases[] = {{320, 192, 2 * 320 * 192, 1}, {320, 192, 2 * 320 * 192, 2}, {320, 240, 300000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.bitrate << " bit/s, "
                                    << c.threads << " threads");
    VideoEncoderCreateInfo info;
    info.mWidth = c.width;
    info.mHeight = c.height;
    info.mBitrate = c.bitrate;
    info.mThreadCount = c.threads;
    testing::ManualClock clock;
    auto encoder = VideoEncoderOpenH264::Create(info, clock);
    ASSERT_TRUE(encoder);
    Decoder decoder;
    std::mt19937 random(11);
    std::size_t bytes = 0;
    int packets = 0;
    const int frames = 250;
    for (int n = 0; n < frames; ++n) {
      clock.Advance(std::chrono::milliseconds(40));
      Image image = Frame(c.width, c.height, n);
      for (std::uint32_t y = c.height / 2; y < c.height / 2 + 64; ++y) {
        for (std::uint32_t x = 16; x < 16 + 96; ++x) {
          std::uint8_t* p = &image.mData[(std::size_t{y} * c.width + x) * 4];
          p[0] = p[1] = p[2] = static_cast<std::uint8_t>(random());
        }
      }
      VideoPacket packet;
      if (!encoder->EncodeFrame(image, packet)) continue;
      ++packets;
      bytes += packet.size();
      ASSERT_TRUE(decoder.Send(&packet)) << "packet " << packets;
    }
    decoder.Send(nullptr);
    EXPECT_EQ(decoder.frames, packets);
    const double rate = double(bytes) * 8 / (frames / 25.0);
    EXPECT_NEAR(rate / double(c.bitrate), 1.0, 0.15) << rate << " bit/s from " << packets << " packets";
  }
}

TEST(VideoEncoderOpenH264, RefusesPicturesOfAnotherSizeOrShortData) {
  testing::LogCapture log;
  VideoEncoderCreateInfo info;
  info.mWidth = 64;
  info.mHeight = 32;
  info.mBitrate = 100000;
  auto encoder = VideoEncoderOpenH264::Create(info);
  ASSERT_TRUE(encoder);
  VideoPacket packet;
  EXPECT_FALSE(encoder->EncodeFrame(Frame(32, 32, 0), packet));
  Image shorter = Frame(64, 32, 0);
  shorter.mData.resize(100);
  EXPECT_FALSE(encoder->EncodeFrame(shorter, packet));
  EXPECT_FALSE(encoder->EncodeFrame(Image(), packet));
  EXPECT_EQ(log.Count(L"Could not convert image format from BGRX TO YUV420P"), 3);
  EXPECT_TRUE(encoder->EncodeFrame(Frame(64, 32, 0), packet));

  info.mWidth = 0;
  EXPECT_FALSE(VideoEncoderOpenH264::Create(info));
  info.mWidth = 63;
  EXPECT_FALSE(VideoEncoderOpenH264::Create(info));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
