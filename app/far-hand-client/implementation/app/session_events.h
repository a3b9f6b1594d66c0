#pragma once

// The platform's notifications about the user's session. This system has no
// session notifier: the service logs that once and never calls its
// callbacks. The three callback slots are process-wide; whoever wants the
// notifications swaps its callables into them.

#include <functional>
#include <string>

namespace vuri {
namespace farhand {

class SessionEvents {
 public:
  SessionEvents(const void* parent_unit, const std::string& name);
  // Takes the native handle of the application window; nothing here.
  void Start(void* native_window);

  static std::function<void(bool)>& SessionStateChanged();
  static std::function<void()>& VirtualDesktopChanged();
  static std::function<void(bool)>& ElevatedWindowFocused();
};

// Switches to the desktop the user sees now; nothing to do on this system.
void SwitchToCurrentDesktop();

}  // namespace farhand
}  // namespace vuri
