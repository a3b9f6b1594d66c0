#pragma once

// The work of the "CapturerThread": one paced capture of the active display
// per cycle, published into the stream's frame slot.
//
// A cycle lasts the frame time that the pacing controller gives, or the
// capture time when that is longer; a failed capture publishes nothing and
// still waits out the frame time. The capturer is used through a plain
// pointer: the stream encoding controller joins this thread before it
// releases the capturer. A frame rate of 0 or less falls back to 25.

#include <atomic>
#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/fh-lib/implementation/remotecontrol/captured_frame_slot.h"
#include "libs/fh-lib/implementation/remotecontrol/frame_time_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/screen_capturer.h"

namespace vuri {
namespace farhand {

constexpr std::int32_t kDefaultFps = 25;

// The frame rate of the options: "fps", or 25 when absent, 0 or negative.
std::int32_t StreamFps(const ProgramOptionsData& options);

class CapturerThreadPolicy final : public threading::IControlledThreadPolicy {
 public:
  // `clock` must outlive the policy.
  CapturerThreadPolicy(AppContext& context, CapturedFrameSlot& slot, remotecontrol::ScreenCapturer* capturer,
                       SteadyClock& clock = RealSteadyClock());
  ~CapturerThreadPolicy() override;

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override {}
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override;
  bool ThreadMain() override;
  void ThreadError(const std::exception* error) override;
  void ThreadOnAfterMain() override {}

 private:
  AppContext& mAppContext;
  CapturedFrameSlot& mFrameSlot;
  remotecontrol::ScreenCapturer* mScreenCapturer;
  std::int32_t mFps;
  SteadyClock& mClock;
  std::unique_ptr<FrameTimeController> mFrameTimeController;
};

}  // namespace farhand
}  // namespace vuri
