#pragma once

// The references every controller is built from. One instance, a member of
// the root controller, is handed by reference to every controller; all the
// referents outlive every controller.

#include "app/far-hand-client/implementation/informers/info_data.h"

namespace vuri {
namespace farhand {

class EventSystem;
class SafeQueue;
class GUIContext;
class CoContext;
struct ProgramOptionsData;

struct AppContext {
  EventSystem& events;
  SafeQueue& queue;
  GUIContext& gui;
  informers::InfoDataStorage& info;
  const ProgramOptionsData& options;
  CoContext& co_context;
};

// A controller owned by the root controller. Draw runs on the main thread
// under the application mutex, once per frame.
class IController {
 public:
  virtual ~IController() = default;
  virtual void Draw() = 0;
};

}  // namespace farhand
}  // namespace vuri
