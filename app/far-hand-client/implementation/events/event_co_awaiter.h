#pragma once

// Waiting for the next event of a type inside a connection-stage coroutine:
// construct the awaiter (it subscribes), do what must precede the wait, then
// Await once. The handler stores the event and resumes the stage at once,
// inside the emission; Await returns a copy. Destroying the awaiter (also by
// unwinding a stopped stage) removes its subscription.
//
// Threads: the logic thread only.

#include <optional>
#include <stdexcept>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {

template <class E>
class EventCoAwaiter {
 public:
  // Must run inside a stage coroutine (the context's stack is not empty).
  explicit EventCoAwaiter(AppContext& context)
      : context_(context), subscriptions_(context.events), invoker_(context.co_context.Top().invoker) {
    subscriptions_.Connect(&EventCoAwaiter::OnEvent, this);
  }
  EventCoAwaiter(const EventCoAwaiter&) = delete;
  EventCoAwaiter& operator=(const EventCoAwaiter&) = delete;

  // Suspends the calling coroutine until E arrives. Resumed without an
  // event, it logs "Event is empty" and throws std::runtime_error: a missing
  // event is a failure of the waiting stage, never a default value.
  E Await() {
    FH_LOG(kTrace, L"AWAITING ON %1%...", ReadableTypeName(typeid(E)));
    context_.co_context.Top().yield->Yield();
    if (!event_) {
      FH_LOG(kError, L"Event is empty");
      throw std::runtime_error("Event is empty");
    }
    return *event_;
  }

  void OnEvent(const E& event) {
    if (event_) {
      *event_ = event;
    } else {
      event_.emplace(event);
    }
    invoker_->Resume();
  }

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  ICoInvoker* invoker_;
  std::optional<E> event_;
};

}  // namespace farhand
}  // namespace vuri
