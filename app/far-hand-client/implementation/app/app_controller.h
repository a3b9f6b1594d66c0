#pragma once

// The root of the client's controllers. It builds the AppContext, owns the
// controllers that live for the whole run (connection dialog, client
// network, session events) and those of a connected session (mouse cursor,
// remote control, clipboard, file processor), which it creates when the
// network reports a connection and destroys when the client returns to its
// initial state, always in closures queued for the logic thread, never
// inside the emission that asks for the change. Every quit request becomes
// Events::System::Exit within the same emission. When the display goes away
// it closes the client network alone, in a closure on the logic thread: the
// session's other controllers hold threads that may be stuck in the X
// server's loss, and are left as they are.

#include <functional>
#include <memory>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/display_lost.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/events/network_events.h"

namespace vuri {
namespace farhand {

// How each controller is made; a creator that is empty leaves its slot
// empty (that controller does not exist in this build).
struct ControllerCreators {
  using Creator = std::function<std::unique_ptr<IController>(AppContext&)>;
  Creator connection_dialog;
  Creator client_network;
  Creator session_events;
  Creator mouse_cursor;
  Creator remote_control;
  Creator clipboard;
  Creator file_processor;
};

// The creators of this build.
ControllerCreators DefaultControllerCreators();
// The creators of the controllers that live in fh-lib (client network and
// those of a connected session): the program sets them before the
// application is built; DefaultControllerCreators starts from them and adds
// the frame's own.
ControllerCreators& ProgramControllerCreators();

class AppController final : public IController {
 public:
  AppController(EventSystem& events, SafeQueue& queue, GUIContext& gui, informers::InfoDataStorage& info,
                CoContext& co_context, const ProgramOptionsData& options,
                ControllerCreators creators = DefaultControllerCreators());
  ~AppController() override;

  void Draw() override;
  void OnConnected(const Events::Network::Connected&);
  void SwitchToInitState();

 private:
  // Destroys the client network controller, which closes the peer
  // connection and the signaling connection. Logic thread.
  void CloseNetworkForDisplayLoss();

  AppContext context_;
  EventSubscriptionList subscriptions_;
  std::vector<std::unique_ptr<IController>*> draw_list_;
  ControllerCreators creators_;
  std::unique_ptr<IController> connection_dialog_;
  std::unique_ptr<IController> client_network_;
  std::unique_ptr<IController> remote_control_;
  std::unique_ptr<IController> clipboard_;
  std::unique_ptr<IController> file_processor_;
  std::unique_ptr<IController> mouse_cursor_;
  std::unique_ptr<IController> session_events_;
  SessionNetworkCloser network_closer_;
};

}  // namespace farhand
}  // namespace vuri
