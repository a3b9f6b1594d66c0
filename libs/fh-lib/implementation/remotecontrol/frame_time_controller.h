#pragma once

// Frame pacing of the capture thread.
//
// AdaptiveFrameTimeController starts from the configured frame period and
// watches the durations of the last N captures. When their score (here the
// mean) exceeds the current frame time by more than 0.5 ms the frame time
// follows it; as soon as the score falls below the period the frame time
// returns to the period; it never goes below the period. The window fills
// and slides by one sample per successful capture. Used by one thread.

#include <chrono>
#include <cstddef>
#include <utility>

#include <boost/circular_buffer.hpp>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/remotecontrol/steady_clock.h"

namespace vuri {
namespace farhand {

class FrameTimeController {
 public:
  virtual ~FrameTimeController() = default;
  // The time of the call and the frame time in seconds.
  virtual std::pair<SteadyClock::TimePoint, float> NextFrame() = 0;
  // Records the duration of one capture, in seconds.
  virtual void AddSample(const float& seconds) = 0;
};

// Scores a window as the arithmetic mean of its samples.
struct FrameAverageScore {
  template <class Samples>
  float operator()(const Samples& samples) const {
    float sum = 0.0f;
    for (float s : samples) sum += s;
    return sum / static_cast<float>(samples.size());
  }
};

template <class TScoreComputer>
class AdaptiveFrameTimeController final : public FrameTimeController {
 public:
  // `clock` must outlive the controller.
  AdaptiveFrameTimeController(const float frame_time, std::size_t frames_for_analysis,
                              SteadyClock& clock = RealSteadyClock())
      : mSamples(frames_for_analysis), mMinFrameTime(frame_time), mFrameTime(frame_time), mClock(clock) {
    FH_LOG(kInfo, L"Constructed AdaptiveFrameTimeController. Frame time: %1%, frames for analysis: %2%", frame_time,
           frames_for_analysis);
  }

  std::pair<SteadyClock::TimePoint, float> NextFrame() override {
    if (!mSamples.full()) return {mClock.Now(), mMinFrameTime};
    const float average = mScore(mSamples);
    constexpr double kDeadBand = 0.0005;
    if (static_cast<double>(average) > static_cast<double>(mFrameTime) + kDeadBand) {
      mFrameTime = average;
    } else if (average < mMinFrameTime && mFrameTime != mMinFrameTime) {
      mFrameTime = mMinFrameTime;
    } else if (static_cast<double>(average) < static_cast<double>(mFrameTime) - kDeadBand &&
               !(average < mMinFrameTime)) {
      mFrameTime = average;
    }
    return {mClock.Now(), mFrameTime};
  }

  void AddSample(const float& seconds) override { mSamples.push_back(seconds); }

  float FrameTime() const { return mFrameTime; }

 private:
  TScoreComputer mScore;
  boost::circular_buffer<float> mSamples;
  float mMinFrameTime;
  float mFrameTime;
  SteadyClock& mClock;
};

}  // namespace farhand
}  // namespace vuri
