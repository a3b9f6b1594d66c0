#include "libs/fh-lib/implementation/network/stages/deadline.h"

#include <atomic>
#include <utility>

#include "app/far-hand-client/implementation/events/event_queuer.h"

namespace vuri {
namespace farhand {
namespace Stage {
namespace {

// Queued by the timer of arming `arming`.
struct DeadlinePassed {
  std::uint64_t arming;
};

// Numbers every arming of every Deadline: the call of a timer made for one
// arming never matches another.
std::atomic<std::uint64_t> gLastArming{0};

}  // namespace

std::wstring TimeoutText(std::chrono::steady_clock::duration timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  return ms % 1000 == 0 ? std::to_wstring(ms / 1000) + L" s" : std::to_wstring(ms) + L" ms";
}

Deadline::Deadline(AppContext& context, std::wstring_view name, std::chrono::steady_clock::duration timeout,
                   std::function<void()> expired, TimerFactory makeTimer)
    : context_(context),
      subscriptions_(context.events),
      mName(name),
      mTimeout(timeout),
      mExpired(std::move(expired)),
      mMakeTimer(std::move(makeTimer)) {
  if (!mMakeTimer) mMakeTimer = [](std::wstring_view timerName) { return std::make_unique<Sleeper>(timerName); };
  subscriptions_.Connect<DeadlinePassed>([this](const DeadlinePassed& e) {
    if (mArming == 0 || e.arming != mArming) return;
    mArming = 0;
    mExpired();
  });
}

Deadline::~Deadline() { Stop(); }

void Deadline::Start() {
  Stop();
  mArming = ++gLastArming;
  mTimer = mMakeTimer(mName);
  const EventQueuer queuer(context_.queue, context_.events);
  mTimer->Run([queuer, arming = mArming] { queuer.Emit<DeadlinePassed>(DeadlinePassed{arming}); }, mTimeout);
}

void Deadline::Stop() {
  mArming = 0;
  mTimer.reset();
}

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
