#pragma once

// The work of the logic thread: take the whole batch of queued closures,
// run it under the application mutex, and sleep on the queue while it is
// empty. Ends after the batch in which Events::System::Exit was raised.
// A stop request (window closed) ends the sleep at once.

#include <atomic>
#include <mutex>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"

namespace vuri {
namespace farhand {

namespace Events {
namespace System {
struct Exit;
}  // namespace System
}  // namespace Events

class LogicThreadPolicy final : public threading::IControlledThreadPolicy {
 public:
  // Subscribes the exit handler; constructed before the logic thread runs.
  LogicThreadPolicy(IController& root, std::mutex& app_mutex, EventSystem& events, SafeQueue& queue);

  void ThreadOnStart() override;
  void ThreadStopRequest(std::uint64_t thread_number) override;
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override;
  void ThreadError(const std::exception*) override {}
  void ThreadOnAfterMain() override {}

  // Whether the exit event has been raised; the window loop reads it to
  // leave as soon as the exit handler has woken it.
  bool ExitRequested() const { return exit_; }

 private:
  void OnExit(const Events::System::Exit&);

  IController& root_;
  std::mutex& app_mutex_;
  EventSystem& events_;
  SafeQueue& queue_;
  EventSubscriptionList subscriptions_;
  std::atomic<bool> exit_{false};
  // The batch being run; its storage is reused from batch to batch.
  std::vector<std::function<void()>> batch_;
  // Set under the queue's mutex by a stop request; read by the wait.
  bool stop_requested_ = false;
};

}  // namespace farhand
}  // namespace vuri
