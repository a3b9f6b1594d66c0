#pragma once

// Turns the platform's session notifications into events on the logic
// thread and reacts to two of them. It has nothing to draw.

#include "app/far-hand-client/implementation/app/app_context.h"
#include "libs/platform-utils/session_events.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"

namespace vuri {
namespace farhand {

class SessionEventsController final : public IController {
 public:
  explicit SessionEventsController(AppContext& context);
  // Empties the platform's callback slots, which refer to the run's event
  // system and queue.
  ~SessionEventsController() override;
  void Draw() override {}

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  SessionEvents session_events_;
};

}  // namespace farhand
}  // namespace vuri
