#pragma once

// The work of the "EncoderThread": takes each frame from the stream's slot,
// encodes it and raises the packet as Events::StreamEncoding::PacketEncoded
// on the logic thread.
//
// The encoder is made on the encoder thread. When it cannot be made the
// attempt is repeated after a pause (cut short by a stop request), and the
// failure is logged once until an attempt succeeds. RequestKeyFrame is called
// on the logic thread; it reaches the encoder only through its atomic flag.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/fh-lib/implementation/remotecontrol/captured_frame_slot.h"
#include "libs/fh-lib/implementation/remotecontrol/video_encoder.h"

namespace vuri {
namespace farhand {

// What the encoder thread stands on; tests replace the encoder and the
// processor count.
struct EncoderEnvironment {
  VideoEncoderFactory factory;  // empty: OpenH264
  unsigned hardware_threads = 0;  // 0: what the system reports
  std::chrono::milliseconds retry_pause{1000};
};

class EncoderThreadPolicy final : public threading::IControlledThreadPolicy {
 public:
  EncoderThreadPolicy(AppContext& context, CapturedFrameSlot& slot, DisplayInfo display,
                      EncoderEnvironment environment = {});
  ~EncoderThreadPolicy() override;

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t thread_number) override;
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override;
  bool ThreadMain() override;
  void ThreadError(const std::exception* error) override;
  void ThreadOnAfterMain() override {}

  // Logic thread: the next encoded frame becomes an intra frame; dropped
  // while no encoder exists.
  void RequestKeyFrame();

  // The settings that ThreadOnBeforeMain gives the encoder.
  VideoEncoderCreateInfo Settings() const;

 private:
  AppContext& mAppContext;
  CapturedFrameSlot& mFrameSlot;
  DisplayInfo mDisplay;
  EncoderEnvironment mEnvironment;
  std::unique_ptr<VideoEncoder> mEncoderOwner;
  std::atomic<VideoEncoder*> mEncoder{nullptr};
  std::atomic<bool> mStopRequested{false};
  bool mFailureLogged = false;
  std::mutex mPauseMutex;
  std::condition_variable mPauseCondition;
};

}  // namespace farhand
}  // namespace vuri
