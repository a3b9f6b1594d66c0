// Entry point of far-hand-client: runs the main routine and ends the process
// through the base library's quick exit with its result.

#include "app/far-hand-client/implementation/app/main_routine.h"
#include "base/system/quick_exit.h"

int main(int argc, char** argv) { QuickExit(vuri::farhand::main_impl(argc, argv)); }
