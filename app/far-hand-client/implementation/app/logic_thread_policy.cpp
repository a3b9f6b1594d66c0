#include "app/far-hand-client/implementation/app/logic_thread_policy.h"

#include "app/far-hand-client/implementation/events/app_events.h"
#include "libs/os-layer/display_loss.h"

namespace vuri {
namespace farhand {

LogicThreadPolicy::LogicThreadPolicy(IController& root, std::mutex& app_mutex, EventSystem& events, SafeQueue& queue)
    : root_(root), app_mutex_(app_mutex), events_(events), queue_(queue), subscriptions_(events) {
  subscriptions_.Connect<Events::System::Exit>([this](const Events::System::Exit& e) { OnExit(e); });
}

void LogicThreadPolicy::OnExit(const Events::System::Exit&) {
  exit_ = true;
  events_.Emit<Events::System::RedrawUiEvent>();
}

void LogicThreadPolicy::ThreadOnStart() {
  queue_.WakeAll([this] { stop_requested_ = false; });
}

void LogicThreadPolicy::ThreadStopRequest(std::uint64_t) {
  queue_.WakeAll([this] { stop_requested_ = true; });
}

bool LogicThreadPolicy::ThreadMain() {
  std::unique_lock<std::mutex> app_lock(app_mutex_);
  {
    // Work that talks to the X server (the pasteboard's poll) may meet its
    // loss here and never come back: the lock is let go of, so that the
    // ending can close the session's network (display_lost.h).
    const os::DisplayLoss::LetGoOnLoss let_go(app_lock);
    queue_.TakeAll(batch_);
    for (auto& closure : batch_) {
      auto run = [&closure] {
        try {
          closure();
        } catch (const std::exception& e) {
          FH_LOG(kError, L"Исключение при обработке очереди: %1%", ExceptionText(e));
        } catch (...) {
          FH_LOG(kError, L"Неизвестное исключение");
        }
      };
      run();
    }
    // The closures go after the whole batch has run; the storage stays.
    batch_.clear();
  }
  if (exit_) {
    FH_LOG(kTrace, L"EXITING THE APPLICATION");
    return true;
  }
  app_lock.unlock();
  queue_.WaitWhileIdle([this] { return stop_requested_; });
  return false;
}

}  // namespace farhand
}  // namespace vuri
