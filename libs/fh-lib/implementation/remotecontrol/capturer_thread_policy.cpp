#include "libs/fh-lib/implementation/remotecontrol/capturer_thread_policy.h"

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/event_system.h"

namespace vuri {
namespace farhand {

std::int32_t StreamFps(const ProgramOptionsData& options) {
  if (options.fps && *options.fps > 0) return *options.fps;
  return kDefaultFps;
}

CapturerThreadPolicy::CapturerThreadPolicy(AppContext& context, CapturedFrameSlot& slot,
                                           remotecontrol::ScreenCapturer* capturer, SteadyClock& clock)
    : mAppContext(context),
      mFrameSlot(slot),
      mScreenCapturer(capturer),
      mFps(StreamFps(context.options)),
      mClock(clock),
      mFrameTimeController(std::make_unique<AdaptiveFrameTimeController<FrameAverageScore>>(
          1.0f / static_cast<float>(mFps), 10, clock)) {}

CapturerThreadPolicy::~CapturerThreadPolicy() = default;

bool CapturerThreadPolicy::ThreadOnBeforeMain() {
  // Switching to the user's current desktop is not needed on this platform.
  return true;
}

bool CapturerThreadPolicy::ThreadMain() {
  const auto [t0, frame_time] = mFrameTimeController->NextFrame();
  auto pace = [&] {
    const float elapsed = std::chrono::duration<float>(mClock.Now() - t0).count();
    if (frame_time > elapsed) {
      const auto period = std::chrono::ceil<std::chrono::nanoseconds>(std::chrono::duration<float>(frame_time));
      mClock.SleepUntil(t0 + period);
    }
  };
  try {
    const auto start = mClock.Now();
    // The spare's buffer has the display's size already after the first
    // frames, so a capture neither allocates nor clears one.
    Image image = mFrameSlot.TakeSpare();
    if (mScreenCapturer->AcquireNextFrame(image)) {
      const float seconds =
          static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(mClock.Now() - start).count()) / 1e9f;
      mFrameTimeController->AddSample(seconds);
      mFrameSlot.Publish(std::move(image));
    } else {
      mFrameSlot.Recycle(std::move(image));
    }
  } catch (...) {
    pace();
    throw;
  }
  pace();
  return false;
}

void CapturerThreadPolicy::ThreadError(const std::exception* error) {
  FH_LOG(kError, L"Capturer thread error : %1%", error ? ExceptionText(*error) : std::wstring(L"null"));
}

}  // namespace farhand
}  // namespace vuri
