#include "libs/fh-lib/implementation/remotecontrol/steady_clock.h"

#include <thread>

namespace vuri {
namespace farhand {
namespace {

class RealClock final : public SteadyClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }
};

}  // namespace

SteadyClock& RealSteadyClock() {
  static RealClock clock;
  return clock;
}

}  // namespace farhand
}  // namespace vuri
