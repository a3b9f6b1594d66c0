// The controllers of this build. Later components of the client put their
// controllers' creators here.

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/connection_dialog/make_connection_dialog.h"
#include "app/far-hand-client/implementation/app/session_events_controller.h"

namespace vuri {
namespace farhand {

ControllerCreators& ProgramControllerCreators() {
  static ControllerCreators creators;
  return creators;
}

ControllerCreators DefaultControllerCreators() {
  ControllerCreators c = ProgramControllerCreators();
  c.connection_dialog = [](AppContext& context) { return MakeConnectionDialogController(context); };
  c.session_events = [](AppContext& context) { return std::make_unique<SessionEventsController>(context); };
  return c;
}

}  // namespace farhand
}  // namespace vuri
