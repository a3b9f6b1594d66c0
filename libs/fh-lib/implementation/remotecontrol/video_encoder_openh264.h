#pragma once

// The H.264 encoder over OpenH264, with the pixel conversion BGRX to I420 by
// libyuv. Real-time camera usage, bit-rate rate control, frame skipping and
// the loop filter on, as many slices as threads, no B-frames, one reference
// frame, low complexity and no scene-change analysis. Each frame is
// stamped with the milliseconds since the encoder was made, read from its
// clock when the frame is encoded: the rate control spends the bit rate over
// the time between frames, so the clock must be the one the frames are paced
// by. One reusable I420 frame per encoder.

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "libs/fh-lib/implementation/remotecontrol/steady_clock.h"
#include "libs/fh-lib/implementation/remotecontrol/video_encoder.h"

class ISVCEncoder;
struct TagEncParamExt;

namespace vuri {
namespace farhand {

// Writes the encoder's settings for `info` into `param`, which must hold
// OpenH264's defaults (ISVCEncoder::GetDefaultParams). The encoder uses it,
// and so do measurements that call OpenH264 without this class.
void FillOpenH264Parameters(const VideoEncoderCreateInfo& info, TagEncParamExt& param);

class VideoEncoderOpenH264 final : public VideoEncoder {
 public:
  // Null, with the failing step logged, when the encoder cannot be made.
  // `clock` must outlive the encoder; only the encoding thread reads it.
  static std::unique_ptr<VideoEncoderOpenH264> Create(const VideoEncoderCreateInfo& info,
                                                      SteadyClock& clock = RealSteadyClock());
  ~VideoEncoderOpenH264() override;

  bool EncodeFrame(const Image& image, VideoPacket& packet) override;
  void RequestKeyFrame() override { mForceIntra.exchange(true); }

 private:
  VideoEncoderOpenH264(const VideoEncoderCreateInfo& info, SteadyClock& clock);

  VideoEncoderCreateInfo mInfo;
  SteadyClock& mClock;
  ISVCEncoder* mEncoder = nullptr;
  std::vector<std::uint8_t> mI420;
  SteadyClock::TimePoint mStart;
  std::atomic<bool> mForceIntra{false};
};

}  // namespace farhand
}  // namespace vuri
