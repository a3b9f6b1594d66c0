#include "app/far-hand-client/implementation/app/session_events.h"

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

SessionEvents::SessionEvents(const void*, const std::string&) {
  FH_LOG(kWarning, L"SessionEvents is not supported on this OS");
}

void SessionEvents::Start(void*) {}

std::function<void(bool)>& SessionEvents::SessionStateChanged() {
  static std::function<void(bool)> slot;
  return slot;
}
std::function<void()>& SessionEvents::VirtualDesktopChanged() {
  static std::function<void()> slot;
  return slot;
}
std::function<void(bool)>& SessionEvents::ElevatedWindowFocused() {
  static std::function<void(bool)> slot;
  return slot;
}

void SwitchToCurrentDesktop() {}

}  // namespace farhand
}  // namespace vuri
