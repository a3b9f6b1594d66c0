#include "app/far-hand-client/implementation/app/session_events_controller.h"

#include "app/far-hand-client/implementation/app/pre_process.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/gui/gui_context.h"

namespace vuri {
namespace farhand {

SessionEventsController::SessionEventsController(AppContext& context)
    : context_(context), subscriptions_(context.events), session_events_(nullptr, "SessionEvents") {
  EventQueuer queuer(context.queue, context.events);
  std::function<void(bool)> state = queuer.Generate<Events::SessionEvents::SessionStateChangeEvent>();
  std::function<void()> desktop = queuer.Generate<Events::SessionEvents::VirtualDesktopChangeEvent>();
  std::function<void(bool)> elevated = queuer.Generate<Events::SessionEvents::ElevatedWindowFocusedEvent>();
  SessionEvents::OnSessionStateChange.swap(state);
  SessionEvents::OnVirtualDesktopChange.swap(desktop);
  SessionEvents::OnElevatedWindowFocused.swap(elevated);
  session_events_.Start(context.gui.GetWindow().GetNativeHandle());
  subscriptions_.Connect<Events::SessionEvents::SessionStateChangeEvent>(
      [](const Events::SessionEvents::SessionStateChangeEvent& e) {
        FH_LOG(kDebug, L"SessionStateChangeEvent: %1%", e.state ? L"true" : L"false");
      });
  subscriptions_.Connect<Events::SessionEvents::VirtualDesktopChangeEvent>(
      [](const Events::SessionEvents::VirtualDesktopChangeEvent&) { SwitchToCurrentDesktop(); });
  context.events.DisableLog<Events::SessionEvents::SessionStateChangeEvent>();
  context.events.DisableLog<Events::SessionEvents::ElevatedWindowFocusedEvent>();
}

SessionEventsController::~SessionEventsController() {
  SessionEvents::OnSessionStateChange = nullptr;
  SessionEvents::OnVirtualDesktopChange = nullptr;
  SessionEvents::OnElevatedWindowFocused = nullptr;
}

}  // namespace farhand
}  // namespace vuri
