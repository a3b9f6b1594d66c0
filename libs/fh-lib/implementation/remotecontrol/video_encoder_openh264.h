#pragma once

// The H.264 encoder over OpenH264, with the pixel conversion BGRX to I420 by
// libyuv. Real-time camera usage, bit-rate rate control, frame skipping and
// the loop filter on, as many slices as threads, no B-frames; timestamps are
// the real milliseconds since the encoder was made. One reusable I420 frame
// per encoder.

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "libs/fh-lib/implementation/remotecontrol/video_encoder.h"

class ISVCEncoder;

namespace vuri {
namespace farhand {

class VideoEncoderOpenH264 final : public VideoEncoder {
 public:
  // Null, with the failing step logged, when the encoder cannot be made.
  static std::unique_ptr<VideoEncoderOpenH264> Create(const VideoEncoderCreateInfo& info);
  ~VideoEncoderOpenH264() override;

  bool EncodeFrame(const Image& image, VideoPacket& packet) override;
  void RequestKeyFrame() override { mForceIntra.exchange(true); }

 private:
  explicit VideoEncoderOpenH264(const VideoEncoderCreateInfo& info);

  VideoEncoderCreateInfo mInfo;
  ISVCEncoder* mEncoder = nullptr;
  std::vector<std::uint8_t> mI420;
  std::chrono::steady_clock::time_point mStart;
  std::atomic<bool> mForceIntra{false};
};

}  // namespace farhand
}  // namespace vuri
