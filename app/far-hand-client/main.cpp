// Entry point of far-hand-client: plugs the network controller into the
// frame, runs the main routine and ends the process through the base
// library's quick exit with its result.

#include <memory>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/main_routine.h"
#include "base/system/quick_exit.h"
#include "libs/fh-lib/implementation/network/control/client_network_controller.h"

int main(int argc, char** argv) {
  vuri::farhand::ClientNetworkCreator() = [](vuri::farhand::AppContext& context) {
    return std::make_unique<vuri::farhand::ClientNetworkController>(context);
  };
  QuickExit(vuri::farhand::main_impl(argc, argv));
}
