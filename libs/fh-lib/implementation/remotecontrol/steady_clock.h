#pragma once

// The monotonic clock of the stream's worker threads: what time it is and
// sleeping until a time. Tests replace it to run pacing without real waits.
// Implementations are called from the capture thread only.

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
