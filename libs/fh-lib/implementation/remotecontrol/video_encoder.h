#pragma once

// H.264 encoding of captured frames.
//
// VideoEncoder turns one BGRX Image into one encoded packet (Annex-B: NAL
// units behind start codes; a key frame carries its parameter sets and its
// picture in one packet). EncodeFrame runs on the encoder thread;
// RequestKeyFrame may be called from any thread and makes the next encoded
// frame an intra frame (requests in between collapse into one).

#include <cstdint>
#include <functional>
#include <memory>

#include "libs/fh-lib/implementation/messages/screen_records.h"

namespace vuri {
namespace farhand {

struct VideoEncoderCreateInfo {
  std::int32_t mFps = 25;
  std::uint64_t mWidth = 0;
  std::uint64_t mHeight = 0;
  std::uint64_t mBitrate = 0;  // bits per second
  std::int32_t mThreadCount = 1;
  std::int32_t mIntraPeriod = 250;  // frames between intra frames
  bool mDebug = false;
};

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // False, with `packet` unspecified, when the frame gave no packet (wrong
  // size or short data, logged; skipped by rate control; encoder failure).
  virtual bool EncodeFrame(const Image& image, VideoPacket& packet) = 0;
  virtual void RequestKeyFrame() = 0;
};

// Makes an encoder for the settings; null on failure (logged).
using VideoEncoderFactory = std::function<std::unique_ptr<VideoEncoder>(const VideoEncoderCreateInfo&)>;

// The settings rules of the stream: encoder threads from the picture size
// and the processor count, bit rate from the picture size, unless the
// options give them (a thread count of 0 or less counts as absent).
std::int32_t DefaultEncoderThreads(std::uint32_t pixels, unsigned hardware_threads);
std::uint64_t DefaultBitrate(std::uint32_t pixels);

}  // namespace farhand
}  // namespace vuri
