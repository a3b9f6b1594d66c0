#pragma once

// Raising events from any thread: each raise queues a closure on the logic
// thread's SafeQueue that performs the ordinary emission there, so handlers
// always run on the logic thread, in queue order.
//
// Arguments are stored by value on the raising thread (an lvalue copied, an
// rvalue moved) and reach the event in the category they were given in.
// EventQueuerLocal adds the owner's lifetime token: a closure that runs after
// its owner is gone drops the event with a warning.

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_system.h"

namespace vuri {
namespace farhand {
namespace detail {

template <class E, class... Args>
struct QueuedEmission {
  EventSystem* events;
  std::tuple<std::decay_t<Args>...> values;

  void operator()() { Deliver(std::index_sequence_for<Args...>{}); }

  template <std::size_t... I>
  void Deliver(std::index_sequence<I...>) {
    events->template Emit<E>(std::forward<Args>(std::get<I>(values))...);
  }
};

}  // namespace detail

class EventQueuer {
 public:
  EventQueuer(SafeQueue& queue, EventSystem& events) : queue_(&queue), events_(&events) {}

  // Queues one emission of E; never emits synchronously.
  template <class E, class... Args>
  void Emit(Args&&... args) const {
    queue_->Emplace(detail::QueuedEmission<E, Args...>{events_, {std::forward<Args>(args)...}});
  }

  // A callable that queues one emission of E per call, with copies of the
  // call's arguments.
  template <class E>
  auto Generate() const {
    EventSystem* events = events_;
    return queue_->GenerateEmplacer([events](auto&... values) { events->template Emit<E>(values...); });
  }

 private:
  SafeQueue* queue_;
  EventSystem* events_;
};

class EventQueuerLocal {
 public:
  EventQueuerLocal(SafeQueue& queue, EventSystem& events)
      : queue_(queue), events_(events), token_(std::make_shared<bool>(false)) {}
  EventQueuerLocal(const EventQueuerLocal&) = delete;
  EventQueuerLocal& operator=(const EventQueuerLocal&) = delete;

  // Queues one emission of E that is dropped, with the warning
  // "!!! NOT SENDING THE EVENT <type> !!!", when this queuer is gone by then.
  template <class E, class... Args>
  void Emit(Args&&... args) const {
    queue_.Emplace([inner = detail::QueuedEmission<E, Args...>{&events_, {std::forward<Args>(args)...}},
                    alive = std::weak_ptr<bool>(token_)]() mutable {
      if (alive.expired()) {
        FH_LOG(kWarning, L"!!! NOT SENDING THE EVENT %1% !!!", ReadableTypeName(typeid(E)));
        return;
      }
      inner();
    });
  }

 private:
  SafeQueue& queue_;
  EventSystem& events_;
  std::shared_ptr<bool> token_;
};

}  // namespace farhand
}  // namespace vuri
