#pragma once

// The monotonic clock of the stream's worker threads: what time it is and
// sleeping until a time. Tests and benchmarks replace it to run pacing and
// the encoder's timestamps without real waits. An implementation is called
// from one worker thread at a time (the capture or the encoder thread).

#include <chrono>

namespace vuri {
namespace farhand {

class SteadyClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~SteadyClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepUntil(TimePoint when) = 0;
};

// The process's steady clock; lives for the whole process.
SteadyClock& RealSteadyClock();

}  // namespace farhand
}  // namespace vuri
