// Entry point of far-hand-client: plugs the network controller and the
// controllers of a connected session into the frame, runs the main routine
// and ends the process through the base library's quick exit with its
// result.

#include <memory>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/main_routine.h"
#include "base/system/quick_exit.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_controller.h"
#include "libs/fh-lib/implementation/files/file_processor_controller.h"
#include "libs/fh-lib/implementation/network/control/client_network_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/mouse_cursor_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/remote_control.h"

int main(int argc, char** argv) {
  using namespace vuri::farhand;
  ControllerCreators& creators = ProgramControllerCreators();
  creators.client_network = [](AppContext& context) { return std::make_unique<ClientNetworkController>(context); };
  creators.mouse_cursor = [](AppContext& context) { return std::make_unique<MouseCursorController>(context); };
  creators.remote_control = [](AppContext& context) { return std::make_unique<RemoteControlController>(context); };
  creators.clipboard = [](AppContext& context) { return MakeClipboardController(context); };
  creators.file_processor = [](AppContext& context) { return std::make_unique<FileProcessorController>(context); };
  QuickExit(main_impl(argc, argv));
}
