#pragma once

// The start of the window test programs: the client's real application
// frame (window, GUI context, logic thread) around a root controller of the
// test's own.

#include <memory>
#include <utility>

#include "app/far-hand-client/implementation/app/application.h"
#include "app/far-hand-client/implementation/app/version.h"

namespace vuri {
namespace farhand {
namespace testing {

// Runs the window until it is closed; returns the program's exit code (1 when
// the application could not start). `make_root` is called once, on the main
// thread, with (EventSystem&, SafeQueue&, GUIContext&,
// informers::InfoDataStorage&, CoContext&) and returns the root controller.
template <class MakeRoot>
int RunClientWindow(MakeRoot&& make_root) {
  ApplicationCreateInfo info;
  info.version = kClientVersion;
  info.gui.title = kApplicationName;
  auto app = Application::Create(std::move(info), std::forward<MakeRoot>(make_root));
  return app ? app->Exec() : 1;
}

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
