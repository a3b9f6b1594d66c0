#include "libs/platform-utils/session_events.h"

#include "libs/platform-utils/log.h"

std::function<void()> SessionEvents::OnVirtualDesktopChange;
std::function<void(bool)> SessionEvents::OnSessionStateChange;
std::function<void(bool)> SessionEvents::OnElevatedWindowFocused;

SessionEvents::SessionEvents(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  PU_LOG(kWarning, L"SessionEvents is not supported on this OS");
}

SessionEvents::~SessionEvents() = default;

void SessionEvents::Start(void* window) {
  if (impl_) impl_->Start(window);
}

void SessionEvents::SubscribeToEvents() {}

void SessionEvents::ReportSessionStateChange(bool state) {
  if (OnSessionStateChange) OnSessionStateChange(state);
}

void SessionEvents::ReportVirtualDesktopChange() {
  if (OnVirtualDesktopChange) OnVirtualDesktopChange();
}
