#pragma once

// What an AppContext refers to, owned in one place, with a GUI context
// without a window system: for tests that run stages, pipelines, endpoints
// or controllers on their own logic queue.

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace testing {

struct FakeAppContext {
  EventSystem events;
  SafeQueue queue;
  CoContext co;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  FakeGUIContext gui;
  AppContext context{events, queue, gui, info, options, co};
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
